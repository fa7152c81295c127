/*
 * Gives each test a private temporary folder made in SetUp and removed in TearDown. Test bodies
 * build paths inside it with path() and read or write whole files in binary.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (std::filesystem::temp_directory_path() / "sealkit-test-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed. A
        // failed ASSERT here skips the test body.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing.
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    static void writeFile(const std::string &p, const std::string &data)
    {
        std::ofstream out(p, std::ios::binary);
        out.write(data.data(), std::streamsize(data.size()));
        ASSERT_TRUE(out.good()) << p;
    }
    static std::string readFile(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};
