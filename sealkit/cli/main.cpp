// sealkit: command-line front end to libsealkit.
#include "sealkit/sealkit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: sealkit COMMAND [ARGS]\n"
    "  sign FILE                    20-character code of the file's bytes\n"
    "  encrypt SRC DST KEY          encipher SRC into DST under KEY\n"
    "  decrypt SRC DST KEY          decipher SRC into DST under KEY\n"
    "  key TEXT                     8-byte key derived from TEXT, in hexadecimal\n"
    "  invoice-key KEYTEXT FILE     20-character code of FILE enciphered under KEYTEXT\n"
    "  drives                       mount points of removable drives, one a line\n"
    "  test                         print the greeting of the library\n";

// Writes the message, if any, and the usage text to stderr on error, or the usage text to stdout
// on request. A usage error exits with 2 and help with 0, kept apart from the 1 that fail()
// returns for runtime failures.
int usage(const char *error = nullptr)
{
    if (error)
        std::fprintf(stderr, "sealkit: %s\n", error);
    std::fputs(kUsage, error ? stderr : stdout);
    return error ? 2 : 0;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "sealkit: %s\n", message.c_str());
    return 1;
}

// Loads the whole file as bytes. Empty files are refused because the library calls reject length
// <= 0. Files above INT32_MAX bytes are refused because lengths are passed as int32_t.
bool readFile(const char *path, std::vector<char> &data, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = std::string("cannot read ") + path;
        return false;
    }
    if (data.empty()) {
        error = std::string(path) + " is empty";
        return false;
    }
    if (data.size() > std::size_t(std::numeric_limits<int32_t>::max())) {
        error = std::string(path) + " is too large (at most 2 GiB - 1 bytes)";
        return false;
    }
    return true;
}

int desFile(const char *src, const char *dst, const char *key, int32_t direction)
{
    // Checked before calling so this message does not depend on DESFile's result; -1 is still
    // mapped below in case it is returned.
    if (!*key)
        return fail("the key text must not be empty");
    switch (DESFile(src, dst, key, direction)) {
    case 0: return 0;
    case -1: return fail("the key text must not be empty");
    case -2: return fail(std::string("cannot open or read source ") + src);
    case -3: return fail(std::string("cannot create or write destination ") + dst);
    // DESFile reads the source itself, with no readFile check first, so an empty source is
    // reported only through -4.
    case -4: return fail(std::string("nothing to process: ") + src + " is empty");
    default: return fail("unexpected result from DESFile");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage("missing command");
    const std::string cmd = argv[1];
    // Counts the arguments after the command; for example, 'sealkit encrypt a b k' gives argc 5
    // and nargs 3.
    const int nargs = argc - 2;
    auto wrongArgs = [&] { return usage(("wrong number of arguments for '" + cmd + "'").c_str()); };

    if (cmd == "-h" || cmd == "--help" || cmd == "help")
        return usage();

    if (cmd == "sign") {
        if (nargs != 1)
            return wrongArgs();
        std::vector<char> data;
        std::string error;
        if (!readFile(argv[2], data, error))
            return fail(error);
        // CreateDigitalSign writes exactly 20 bytes with no terminating zero, so the printf
        // precision below stops at 20 characters.
        char sign[20];
        if (CreateDigitalSign(data.data(), int32_t(data.size()), sign) != 0)
            return fail("CreateDigitalSign failed");
        std::printf("%.20s\n", sign);
        return 0;
    }
    if (cmd == "encrypt" || cmd == "decrypt") {
        if (nargs != 3)
            return wrongArgs();
        // The library deciphers when the lowest byte of direction is nonzero, so 1 selects decrypt
        // and 0 selects encrypt.
        return desFile(argv[2], argv[3], argv[4], cmd == "decrypt" ? 1 : 0);
    }
    if (cmd == "key") {
        if (nargs != 1)
            return wrongArgs();
        const std::size_t len = std::strlen(argv[2]);
        if (len == 0)
            return fail("the text must not be empty");
        if (len > std::size_t(std::numeric_limits<int32_t>::max()))
            return fail("the text is too long");
        // Nine bytes because CreateKey writes eight key bytes plus a zero byte. Only the eight key
        // bytes are printed, two hex digits each, giving 16 characters.
        unsigned char key[9];
        if (CreateKey(argv[2], int32_t(len), reinterpret_cast<char *>(key)) != 0)
            return fail("CreateKey failed");
        for (int i = 0; i < 8; ++i)
            std::printf("%02x", key[i]);
        std::printf("\n");
        return 0;
    }
    if (cmd == "invoice-key") {
        if (nargs != 2)
            return wrongArgs();
        if (!*argv[2])
            return fail("the key text must not be empty");
        std::vector<char> data;
        std::string error;
        if (!readFile(argv[3], data, error))
            return fail(error);
        // 21 bytes hold the 20-character code and the zero that SetInvoiceKey appends, so %s ends
        // inside the buffer.
        char code[21];
        if (SetInvoiceKey(argv[2], data.data(), int32_t(data.size()), code) != 0)
            return fail("SetInvoiceKey failed");
        std::printf("%s\n", code);
        return 0;
    }
    if (cmd == "drives") {
        if (nargs != 0)
            return wrongArgs();
        // GetUDriveType fills at most this many bytes and always zero-terminates. Each mount point
        // already ends in '\n', so fputs adds nothing, and an empty list prints nothing.
        char drives[SEALKIT_DRIVES_SIZE];
        GetUDriveType(drives);
        std::fputs(drives, stdout);
        return 0;
    }
    if (cmd == "test") {
        if (nargs != 0)
            return wrongArgs();
        // Any nonzero result from Test() becomes exit status 1.
        return Test() == 0 ? 0 : 1;
    }
    // Unknown commands share the usage error path and exit with 2.
    return usage(("unknown command '" + cmd + "'").c_str());
}
