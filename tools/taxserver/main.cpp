// taxserver: the tax authority's server for tests and the demonstration.
#include "tools/taxserver/server.h"
#include "core/helpers/helpers.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Printed to stdout for -h or --help, and to stderr after any argument error.
const char* kUsage =
    "usage: taxserver --store FILE [COMMAND] [options]\n"
    "       taxserver -h | --help | --version\n"
    "  (no command) [--host ADDR] [--port N] [--deadline-days N]\n"
    "        serve on http://ADDR:N/skskkj (default 127.0.0.1:8090; port 0 picks a free one)\n"
    "  register --card-no 16DIGITS --pubkey FILE [--office-key 32HEX]\n"
    "        register a tax-control card (public key in PEM, as `taxbox pubkey` prints it);\n"
    "        the office key defaults to INVDESK_OFFICE_KEY or the demonstration key\n"
    "  stock CODE FIRST LAST     put a roll of invoices up for sale\n"
    "  show [--bytes]            cards, declarations, invoice details and rolls received\n"
    "  fault KIND [--scope S] [--count N] [--arg TEXT]\n"
    "        inject a fault into the next matching answers: crc, code, fail (arg: message),\n"
    "        short, refuse-key, short-challenge, slow (arg: milliseconds), http (arg: status),\n"
    "        cookie (a second Set-Cookie after the session's; arg: its value);\n"
    "        scope: card, key or a request code in hex (01 02 03 21 22 31 ff); default any\n"
    "  fault clear\n";

// Returns exit status 2, so main can write `return usage(...)` directly.
int usage(const std::string& why) {
    if (!why.empty()) std::cerr << "taxserver: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

// Written only from the signal handler, hence volatile sig_atomic_t. The serve loop polls it every
// 100 ms.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// Accepts only non-empty strings of ASCII digits, at most ten long, then checks the value against
// max. For example, "70000" with max 65535 fails.
bool parseUInt(const std::string& s, unsigned long max, unsigned long* out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 10) return false;
    *out = std::stoul(s);
    return *out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string storePath, host = "127.0.0.1", command;
    int port = 8090, deadlineDays = 45;
    std::vector<std::string> rest;
    // --store is taken at any position. --host, --port and --deadline-days count only before the
    // command. The first word not starting with "--" becomes the command, and every later word
    // goes into rest for that command. -h, --help and --version act wherever they appear, even
    // after the command.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        unsigned long n = 0;
        if (a == "--store" && i + 1 < args.size()) {
            storePath = args[++i];
        } else if (command.empty() && a == "--host" && i + 1 < args.size()) {
            host = args[++i];
        } else if (command.empty() && a == "--port" && i + 1 < args.size()) {
            if (!parseUInt(args[++i], 65535, &n)) return usage("bad port");
            port = static_cast<int>(n);
        } else if (command.empty() && a == "--deadline-days" && i + 1 < args.size()) {
            if (!parseUInt(args[++i], 3650, &n)) return usage("bad deadline days");
            deadlineDays = static_cast<int>(n);
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "taxserver " << FileVersionText().toStdString() << "\n";
            return 0;
        } else if (command.empty() && a.rfind("--", 0) != 0) {
            command = a;
        } else if (!command.empty()) {
            rest.push_back(a);
        } else {
            return usage("unexpected argument: " + a);
        }
    }
    // Every mode, serving included, needs the store, so this is checked before the command is
    // looked at.
    if (storePath.empty()) return usage("no store given");
    std::string err;
    auto store = taxserver::Store::open(storePath, &err);
    if (!store) {
        std::cerr << "taxserver: " << err << "\n";
        return 1;
    }

    // Returns the word after the first occurrence of name in rest. A name in the last position has
    // no value and counts as absent.
    auto option = [&](const std::string& name, std::string* value) {
        for (size_t i = 0; i + 1 < rest.size(); ++i)
            if (rest[i] == name) {
                *value = rest[i + 1];
                return true;
            }
        return false;
    };

    // With no command the program serves until SIGINT or SIGTERM sets g_stop.
    if (command.empty()) {
        // Handlers are installed before the server starts, so an early signal still ends the loop
        // cleanly.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        taxserver::Service service(*store, deadlineDays);
        taxserver::HttpServer http(service);
        if (!http.start(host, port, &err)) {
            std::cerr << "taxserver: " << err << "\n";
            return 1;
        }
        // Loopback is judged only by these three spellings of the host text.
        const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "::1";
        std::cout << "taxserver: listening on http://" << host << ":" << http.port() << "/skskkj"
                  << (loopback ? " (loopback only: a test and demonstration peer)"
                               : " (NOT loopback: reachable from the network; a test and demonstration peer)")
                  << std::endl;
        while (!g_stop) ::usleep(100000);
        // Stops the listener and joins its thread before the store is closed when main returns.
        http.stop();
        return 0;
    }
    if (command == "register") {
        std::string card, pubFile, officeHex;
        if (!option("--card-no", &card) || !option("--pubkey", &pubFile)) return usage("register needs --card-no and --pubkey");
        // The office key is taken from --office-key first, then from a non-empty
        // INVDESK_OFFICE_KEY, then from the demonstration key.
        if (!option("--office-key", &officeHex)) {
            const char* env = std::getenv("INVDESK_OFFICE_KEY");
            officeHex = env && *env ? env : taxserver::kDemoOfficeKeyHex;
        }
        taxserver::Bytes officeKey;
        // Thirty-two hex digits decode to the 16-byte key; any other length is refused.
        if (!taxserver::fromHex(officeHex, &officeKey) || officeKey.size() != 16) return usage("office key must be 32 hex digits");
        // "-" reads the PEM from standard input. An unreadable file yields empty text, which is
        // passed on to registerCard as it is.
        std::ifstream in(pubFile == "-" ? "/dev/stdin" : pubFile);
        std::stringstream pem;
        pem << in.rdbuf();
        if (!store->registerCard(card, pem.str(), officeKey, &err)) {
            std::cerr << "taxserver: " << err << "\n";
            return 1;
        }
        std::cout << "card registered: " << card << "\n";
        return 0;
    }
    if (command == "stock") {
        unsigned long first = 0, last = 0;
        // stock takes exactly three words. FIRST and LAST must fit in 32 bits because the store
        // keeps them as uint32_t.
        if (rest.size() != 3 || !parseUInt(rest[1], 0xFFFFFFFFul, &first) || !parseUInt(rest[2], 0xFFFFFFFFul, &last))
            return usage("stock needs CODE FIRST LAST");
        if (!store->stockRoll(rest[0], static_cast<uint32_t>(first), static_cast<uint32_t>(last), &err)) {
            std::cerr << "taxserver: " << err << "\n";
            return 1;
        }
        std::cout << "roll in stock: " << rest[0] << " " << first << "-" << last << "\n";
        return 0;
    }
    if (command == "show") {
        // --bytes is recognised only as the first word after show.
        std::cout << store->describe(!rest.empty() && rest[0] == "--bytes");
        return 0;
    }
    if (command == "fault") {
        if (rest.empty()) return usage("fault needs a kind");
        if (rest[0] == "clear") {
            store->clearFaults();
            return 0;
        }
        // Scope and arg are optional and stay empty when absent. Count defaults to 1 and is capped
        // at 1000000. Errors from addFault are printed together with the usage.
        taxserver::Fault f;
        f.kind = rest[0];
        option("--scope", &f.scope);
        option("--arg", &f.arg);
        std::string count;
        unsigned long n = 1;
        if (option("--count", &count) && !parseUInt(count, 1000000, &n)) return usage("bad count");
        f.count = static_cast<int>(n);
        if (!store->addFault(f, &err)) return usage(err);
        return 0;
    }
    return usage("unknown command: " + command);
}
