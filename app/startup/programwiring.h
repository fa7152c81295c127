#pragma once
// Connects the subsystems' windows to the start-up road and the main window.
void wireProgram();
