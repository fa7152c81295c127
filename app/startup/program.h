#pragma once
// The whole program from start-up to the end of its event loop, shared by
// main() and the scripted demonstration.
#include <functional>

class InvdeskApplication;
struct StartupResult;

// `beforeLoop` runs once the login window is up and the subsystems are wired.
int runProgram(InvdeskApplication& app, const std::function<void(StartupResult&)>& beforeLoop = {});
