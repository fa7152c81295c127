// taxbox: provision, inspect and disturb an emulated tax-control box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/emulator/emulator.h"
#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"
#include "tools/taxbox/serve.h"
#include "device/emulator/wire.h"

namespace {

// Printed to stderr by usage on bad arguments and to stdout for -h or --help.
const char* kUsage =
    "usage: taxbox (--state FILE | --home DIR) COMMAND [options]\n"
    "       taxbox -h | --help | --version\n"
    "  --home DIR uses DIR/Data/taxbox.db\n"
    "commands:\n"
    "  provision [--config FILE] [options]   make a new device\n"
    "      --name TEXT --id TEXT --code 16DIGITS --card-no 16DIGITS --machine-no 16DIGITS\n"
    "      --deadline YYYYMMDD --single-limit YUAN --month-limit YUAN --refund-limit YUAN\n"
    "      --item INDEX:CODE:RATE%:NAME[:ENGLISH] (repeat) --household N (repeat)\n"
    "      --roll CODE:FIRST-LAST (repeat) --cycle 0|1 --medium 0|1|2 --office-key 32HEX\n"
    "      --uninitialised\n"
    "      (the config file holds the same keys as key=value lines, without the dashes)\n"
    "  demo [--office-key 32HEX]             demo device: a taxpayer, three tax items,\n"
    "                                        two rolls of 100 invoices on the user card\n"
    "  show                                  state and fiscal memory\n"
    "  fault card-full N [CODE] | read-fail N | refuse CODE | crash-after-issue | clear\n"
    "                                        (card-full: the next N card writes fail, with CODE\n"
    "                                        instead of the full-card code when given)\n"
    "  clock 'YYYY-MM-DD HH:MM:SS'           set the device clock\n"
    "  add-roll CODE FIRST LAST              put a roll on the user card\n"
    "  office-return [--deadline YYYYMMDD]   tax office answer to the last card declaration\n"
    "  monitor DECL_END NEW_DEADLINE         print monitoring data (hex) a server would send\n"
    "  purchase CODE FIRST LAST              print purchase data (hex) a server would send\n"
    "  pubkey                                print the card's public key (PEM)\n"
    "  serve --tty PATH[@BAUD]               serve the device on a serial port (8N1, default\n"
    "                                        9600 baud) until SIGTERM/SIGINT\n"
    "  serve --pty                           serve it on a new pseudo-terminal; prints the\n"
    "                                        path to connect to on one line\n";

// Every argument error ends here and the process exits with 2; other failures exit with 1.
int usage(const std::string& why = {}) {
    if (!why.empty()) std::cerr << "taxbox: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

// Two uppercase hex digits per byte, high nibble first; e.g. byte 0x3A gives "3A".
std::string toHex(const std::string& b) {
    static const char h[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        s += h[c >> 4];
        s += h[c & 15];
    }
    return s;
}

// Accepts either case of hex digit; an odd length or any other character gives false. out is
// cleared before decoding, so after a failure it may hold a partial result.
bool fromHex(const std::string& s, std::string* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        auto nib = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int a = nib(s[i]), b = nib(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out->push_back(static_cast<char>(a << 4 | b));
    }
    return true;
}

// Both length bounds are inclusive, and only ASCII '0' to '9' count as digits.
bool allDigits(const std::string& s, size_t minLen, size_t maxLen) {
    if (s.size() < minLen || s.size() > maxLen) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The 19-digit cap keeps std::stoull in range (nineteen nines is below 2^64), so only max decides;
// leading zeros are accepted, e.g. "007" gives 7.
bool parseUInt(const std::string& s, unsigned long long max, unsigned long long* v) {
    if (!allDigits(s, 1, 19)) return false;
    *v = std::stoull(s);
    return *v <= max;
}

// "1234.5" yuan -> fen.
bool parseYuan(const std::string& s, uint32_t* fen) {
    // The integer part needs 1-9 digits and the fraction at most 2; the fraction is padded to two
    // digits, so "1234.5" gives 123400 + 50 = 123450 fen, and "12." gives 1200.
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (fp.size() > 2 || !allDigits(ip, 1, 9) || (!fp.empty() && !allDigits(fp, 1, 2))) return false;
    while (fp.size() < 2) fp += '0';
    unsigned long long v = std::stoull(ip) * 100 + std::stoull(fp);
    // Nine integer digits can reach about 10^11 fen, beyond 32 bits, so the sum is checked before
    // narrowing.
    if (v > 0xFFFFFFFFull) return false;
    *fen = static_cast<uint32_t>(v);
    return true;
}

// Eight digits read as YYYYMMDD and kept in that integer form; each field is checked only against
// its own range (year 1900-2099, month 1-12, day 1-31).
bool parseDate(const std::string& s, int* d) {
    if (!allDigits(s, 8, 8)) return false;
    int v = std::stoi(s);
    int y = v / 10000, m = v / 100 % 100, day = v % 100;
    if (y < 1900 || y > 2099 || m < 1 || m > 12 || day < 1 || day > 31) return false;
    *d = v;
    return true;
}

// Shifts the current time by whole days of 86400 s and returns the local date as YYYYMMDD;
// provision uses 365 for the default deadline and -30 for the application start.
int todayPlusDays(int days) {
    time_t t = time(nullptr) + static_cast<time_t>(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// On failure err names the field and repeats the UTF-8 text; out is assigned the conversion result
// either way.
bool gbk(const std::string& utf8, std::string* out, const char* what, std::string* err) {
    bool ok = true;
    *out = utf8ToGbk(utf8, &ok);
    if (!ok) *err = std::string(what) + " cannot be written in GBK: " + utf8;
    return ok;
}

// The dash is searched from the colon on, so only the separator between the numbers counts. The
// code must be 12-20 digits and FIRST between 1 and LAST; e.g. "00000000144031900111:1-100" gives
// a 20-digit code, first 1, last 100.
bool parseRoll(const std::string& s, emu::Roll* r) {
    size_t c = s.find(':'), d = s.find('-', c == std::string::npos ? 0 : c);
    if (c == std::string::npos || d == std::string::npos) return false;
    unsigned long long a, b;
    r->code = s.substr(0, c);
    if (!allDigits(r->code, 12, 20) || !parseUInt(s.substr(c + 1, d - c - 1), 0xFFFFFFFFull, &a) ||
        !parseUInt(s.substr(d + 1), 0xFFFFFFFFull, &b) || a == 0 || a > b)
        return false;
    r->first = static_cast<uint32_t>(a);
    r->last = static_cast<uint32_t>(b);
    return true;
}

// One provisioning setting (from a flag or a config line).
bool applySetting(emu::Provision& p, const std::string& key, const std::string& val, std::string* err) {
    auto bad = [&](const char* what) {
        *err = std::string("invalid ") + what + ": " + val;
        return false;
    };
    unsigned long long u;
    // Keys are the long option names without dashes. household, roll and item append one entry
    // each time they appear; every other key overwrites the earlier value.
    if (key == "name") return gbk(val, &p.taxpayerNameGbk, "taxpayer name", err);
    if (key == "id") {
        // An identification number is 1-20 printable ASCII characters without spaces, 0x21 to
        // 0x7E.
        if (val.empty() || val.size() > 20) return bad("identification number (1-20 characters)");
        for (unsigned char c : val)
            if (c < 0x21 || c > 0x7E) return bad("identification number (ASCII)");
        p.taxpayerId = val;
        return true;
    }
    if (key == "code") return allDigits(val, 1, 16) ? (p.taxpayerCode = val, true) : bad("taxpayer code");
    if (key == "card-no") return allDigits(val, 1, 16) ? (p.cardNo = val, true) : bad("card number");
    if (key == "machine-no") return allDigits(val, 1, 16) ? (p.machineNo = val, true) : bad("machine number");
    if (key == "deadline") return parseDate(val, &p.deadline) ? true : bad("deadline");
    if (key == "single-limit") return parseYuan(val, &p.singleLimit) ? true : bad("single limit");
    if (key == "month-limit") return parseYuan(val, &p.monthLimit) ? true : bad("monthly limit");
    if (key == "refund-limit") return parseYuan(val, &p.refundLimit) ? true : bad("refund limit");
    // cycle accepts 0 or 1 and medium 0 to 2, the values the usage text lists.
    if (key == "cycle") return parseUInt(val, 1, &u) ? (p.cycle = static_cast<int>(u), true) : bad("cycle");
    if (key == "medium") return parseUInt(val, 2, &u) ? (p.medium = static_cast<int>(u), true) : bad("medium");
    if (key == "household") {
        if (!parseUInt(val, 9999, &u) || u == 0) return bad("household (1-9999)");
        p.households.push_back(static_cast<int>(u));
        return true;
    }
    if (key == "roll") {
        emu::Roll r;
        if (!parseRoll(val, &r)) return bad("roll (CODE:FIRST-LAST)");
        p.rolls.push_back(r);
        return true;
    }
    // Fields are split on every ':', so neither name may contain one. The rate goes through
    // parseYuan as hundredths of a percent: "1:01010001:3%:商业零售:Retail" gives index 1, code
    // "01010001", rate 300, and the name in GBK, two bytes per Chinese character, 8 of the 20
    // allowed.
    if (key == "item") {
        std::vector<std::string> f;
        std::stringstream ss(val);
        std::string part;
        while (std::getline(ss, part, ':')) f.push_back(part);
        if (f.size() < 4 || f.size() > 5) return bad("item (INDEX:CODE:RATE:NAME[:ENGLISH])");
        emu::TaxItem it;
        std::string rate = f[2];
        if (!rate.empty() && rate.back() == '%') rate.pop_back();
        uint32_t hundredths;
        // 10000 hundredths is 100 %, the highest rate accepted.
        if (!parseUInt(f[0], 255, &u) || u == 0 || !allDigits(f[1], 1, 8) ||
            !parseYuan(rate, &hundredths) || hundredths > 10000)
            return bad("item (INDEX 1-255, CODE up to 8 digits, RATE in percent)");
        it.index = static_cast<int>(u);
        it.code = f[1];
        it.rate = static_cast<int>(hundredths);
        if (!gbk(f[3], &it.nameGbk, "item name", err)) return false;
        if (it.nameGbk.size() > 20) return bad("item name (at most 20 GBK bytes)");
        it.nameEn = f.size() == 5 ? f[4] : "";
        if (it.nameEn.size() > 20) return bad("English item name (at most 20 bytes)");
        p.items.push_back(it);
        return true;
    }
    if (key == "office-key") {
        std::string k;
        // 32 hex digits decode to the 16-byte key; any other length is refused.
        if (!fromHex(val, &k) || k.size() != 16) return bad("office key (32 hex digits)");
        p.officeKey = k;
        return true;
    }
    // The value is ignored, so a config line only needs "uninitialised=" with anything after it.
    if (key == "uninitialised") {
        p.initialise = false;
        return true;
    }
    *err = "unknown setting: " + key;
    return false;
}

// Lines apply in file order, so later lines override earlier single-valued keys. Blank lines and
// lines whose first non-blank character is '#' are skipped, and a CR left by CRLF endings is
// stripped. Reading stops at the first bad line, with the settings before it already applied to p.
bool readConfig(const std::string& path, emu::Provision& p, std::string* err) {
    std::ifstream in(path);
    if (!in) {
        *err = "cannot read " + path;
        return false;
    }
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t s = line.find_first_not_of(" \t");
        if (s == std::string::npos || line[s] == '#') continue;
        // The split is at the first '=', so values may contain '='; key and value are trimmed of
        // spaces and tabs. "config" is not a setting here, so a file cannot include another.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            *err = path + ":" + std::to_string(no) + ": expected key=value";
            return false;
        }
        auto trim = [](std::string x) {
            size_t a = x.find_first_not_of(" \t"), b = x.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : x.substr(a, b - a + 1);
        };
        std::string e;
        if (!applySetting(p, trim(line.substr(0, eq)), trim(line.substr(eq + 1)), &e)) {
            *err = path + ":" + std::to_string(no) + ": " + e;
            return false;
        }
    }
    return true;
}

// Creates every prefix ending before a '/' and then the whole path, ignoring mkdir errors such as
// an existing directory; starting at 1 skips the empty prefix of an absolute path. E.g. "a/b"
// tries "a" then "a/b".
void mkdirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
}

std::string defaultOfficeKey() {
    // The tax office key is a setting shared with the tax server; INVDESK_OFFICE_KEY overrides
    // the documented default of the demo set-up.
    const char* env = std::getenv("INVDESK_OFFICE_KEY");
    return env && *env ? env : "00112233445566778899AABBCCDDEEFF";
}

int create(const std::string& state, const emu::Provision& p) {
    size_t slash = state.rfind('/');
    // The state file's parent directories are made first; a path with no slash, or one directly
    // under '/', needs none.
    if (slash != std::string::npos && slash > 0) mkdirs(state.substr(0, slash));
    std::string err;
    if (!emu::Device::create(state, p, &err)) {
        std::cerr << "taxbox: " << err << "\n";
        return 1;
    }
    std::cout << "device provisioned: " << state << "\n";
    return 0;
}

// Settings apply in a fixed order, each able to override what came before: the computed deadline
// and application start, the office key, the demo settings when demo is set, then the arguments
// left to right, with --config reading its file at its position. Bad settings exit with 2, a
// rejected demo setting with 1.
int provision(const std::string& state, const std::vector<std::string>& args, bool demo) {
    emu::Provision p;
    std::string err;
    p.deadline = todayPlusDays(365);
    p.appStart = todayPlusDays(-30);
    // The environment key passes the same check as --office-key, so a malformed INVDESK_OFFICE_KEY
    // stops provisioning before any state is written.
    if (!applySetting(p, "office-key", defaultOfficeKey(), &err)) {
        std::cerr << "taxbox: INVDESK_OFFICE_KEY: " << err << "\n";
        return 2;
    }
    if (demo) {
        const char* demoSettings[][2] = {
            {"name", "演示商贸有限公司"},
            {"id", "91110108MA01DEMO8X"},
            {"code", "1101080000012345"},
            {"card-no", "8800123456780001"},
            {"machine-no", "0000660012340001"},
            {"single-limit", "100000"},
            {"month-limit", "1000000"},
            {"refund-limit", "100000"},
            {"item", "1:01010001:3%:商业零售:Retail"},
            {"item", "2:02020001:6%:现代服务:Services"},
            {"item", "3:03030001:5%:建筑安装:Construction"},
            {"roll", "00000000144031900111:1-100"},
            {"roll", "00000000144031900111:101-200"},
        };
        for (auto& s : demoSettings)
            if (!applySetting(p, s[0], s[1], &err)) {
                std::cerr << "taxbox: " << err << "\n";
                return 1;
            }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.rfind("--", 0) != 0) return usage("unexpected argument: " + a);
        std::string key = a.substr(2);
        // --uninitialised is the only option without a value; every other option takes the next
        // argument.
        if (key == "uninitialised") {
            p.initialise = false;
            continue;
        }
        if (i + 1 >= args.size()) return usage("missing value for " + a);
        std::string val = args[++i];
        bool ok = key == "config" ? readConfig(val, p, &err) : applySetting(p, key, val, &err);
        if (!ok) {
            std::cerr << "taxbox: " << err << "\n";
            return 2;
        }
    }
    // Checked after all sources, so name and id may come from flags, a config file or the demo
    // set.
    if (p.taxpayerNameGbk.empty() || p.taxpayerId.empty()) return usage("--name and --id are required");
    return create(state, p);
}

// Reports the open error on stderr and returns null, so callers only need the null check.
std::unique_ptr<emu::Device> openState(const std::string& state) {
    std::string err;
    auto dev = emu::Device::open(state, &err);
    if (!dev) std::cerr << "taxbox: " << err << "\n";
    return dev;
}

// Starts from the faults already stored, so each call adds to them and only "clear" resets them
// all. Nothing is stored when the arguments are rejected.
int fault(emu::Device& d, const std::vector<std::string>& a) {
    if (a.empty()) return usage("fault needs a kind");
    emu::Faults f = d.faults();
    unsigned long long n = 1;
    if (a[0] == "clear") {
        f = emu::Faults();
    } else if (a[0] == "crash-after-issue") {
        f.crashAfterIssue = true;
    } else if (a[0] == "card-full" || a[0] == "read-fail") {
        // The count defaults to 1 when left out, and 0 is accepted.
        if (a.size() > 1 && !parseUInt(a[1], 1000, &n)) return usage("count must be 0..1000");
        (a[0] == "card-full" ? f.cardFull : f.readFail) = static_cast<int>(n);
        if (a[0] == "card-full") {
            // Without a CODE the stored code becomes 0, replacing one set by an earlier card-full.
            unsigned long long code = 0;
            if (a.size() > 2 && (!parseUInt(a[2], 255, &code) || code == 0))
                return usage("card-full code must be 1..255");
            f.cardFaultCode = static_cast<int>(code);
        }
    } else if (a[0] == "refuse") {
        if (a.size() < 2 || !parseUInt(a[1], 255, &n) || n == 0) return usage("refuse needs a code 1..255");
        f.refuseCode = static_cast<int>(n);
    } else {
        return usage("unknown fault: " + a[0]);
    }
    std::string err;
    if (!d.setFaults(f, &err)) {
        std::cerr << "taxbox: " << err << "\n";
        return 1;
    }
    return 0;
}

// Written by the signal handler and read by serve::run between reads; sig_atomic_t is the type a
// handler may write to.
volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int) { g_stop = 1; }

int serveCommand(emu::Device& dev, const std::string& state, const std::vector<std::string>& a) {
    bool pty = a.size() == 1 && a[0] == "--pty";
    if (!pty && !(a.size() == 2 && a[0] == "--tty")) return usage("serve needs --tty PATH[@BAUD] or --pty");
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal wakes the waiting poll
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Ignoring SIGPIPE turns a write to a departed peer into an error return instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string err;
    if (!pty) {
        std::string path;
        int baud = 0;
        if (!wire::parseSerialEndpoint(a[1], &path, &baud)) return usage("bad serial port: " + a[1]);
        int fd = wire::openTty(path, baud, &err);
        if (fd < 0) {
            std::cerr << "taxbox: " << err << "\n";
            return 1;
        }
        std::cerr << "taxbox: serving " << state << " on " << path << " at " << baud << " baud\n";
        // -1: no held slave side, so a failed write has no input queue to flush.
        int rc = serve::run(dev, fd, -1, &g_stop);
        ::close(fd);
        return rc;
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // name stays null when any of the three pseudo-terminal steps fails, and errno then holds that
    // step's error.
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!name) {
        std::cerr << "taxbox: cannot create a pseudo-terminal: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::string slavePath = name;
    // The server keeps the slave open too, so the line stays up between clients.
    int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !wire::makeRaw(slave, 9600) ||
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        std::cerr << "taxbox: cannot set up " << slavePath << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // endl flushes, so the path line is out before serving starts; the log goes to stderr, keeping
    // stdout to that one line.
    std::cout << slavePath << std::endl;
    std::cerr << "taxbox: serving " << state << " on " << slavePath << "\n";
    int rc = serve::run(dev, master, slave, &g_stop);
    ::close(slave);
    ::close(master);
    return rc;
}

}  // namespace

// Global options are read until the first other word, which is the command; a later --state or
// --home replaces an earlier one, and --home DIR means DIR/Data/taxbox.db. A --state or --home
// with no value after it also ends the loop and is then taken as the command.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string state;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--state" && i + 1 < args.size()) {
            state = args[++i];
        } else if (args[i] == "--home" && i + 1 < args.size()) {
            state = args[++i] + "/Data/taxbox.db";
        } else if (args[i] == "-h" || args[i] == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (args[i] == "--version") {
            std::cout << "taxbox " << FileVersionText().toStdString() << "\n";
            return 0;
        } else {
            break;
        }
    }
    if (state.empty()) return usage("no state file given");
    if (i >= args.size()) return usage("no command given");
    std::string cmd = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());

    // Both make a new state file, so they run before any existing state is opened.
    if (cmd == "provision") return provision(state, rest, false);
    if (cmd == "demo") return provision(state, rest, true);

    auto dev = openState(state);
    if (!dev) return 1;
    std::string err;
    if (cmd == "show") {
        // Texts on the device are GBK; show them as UTF-8.
        std::cout << gbkToUtf8(dev->describe(), nullptr);
        return 0;
    }
    if (cmd == "fault") return fault(*dev, rest);
    if (cmd == "clock") {
        if (rest.size() != 1) return usage("clock needs 'YYYY-MM-DD HH:MM:SS'");
        std::tm tm{};
        // The whole argument must match the format: a null result, or one stopping before the end,
        // is a usage error. tm_isdst -1 lets mktime decide daylight saving, reading the time as
        // local.
        const char* end = strptime(rest[0].c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        if (!end || *end) return usage("clock needs 'YYYY-MM-DD HH:MM:SS'");
        tm.tm_isdst = -1;
        if (!dev->setClock(static_cast<long long>(mktime(&tm)), &err)) {
            std::cerr << "taxbox: " << err << "\n";
            return 1;
        }
        return 0;
    }
    if (cmd == "add-roll" || cmd == "purchase") {
        emu::Roll r;
        // The three words are joined into CODE:FIRST-LAST so the roll passes parseRoll's checks.
        if (rest.size() != 3 || !parseRoll(rest[0] + ":" + rest[1] + "-" + rest[2], &r))
            return usage(cmd + " needs CODE FIRST LAST");
        if (cmd == "purchase") {
            // An empty result is reported as an uninitialised device; otherwise the purchase data
            // goes to stdout as one line of hex.
            std::string d = dev->makePurchase(r);
            if (d.empty()) {
                std::cerr << "taxbox: device not initialised\n";
                return 1;
            }
            std::cout << toHex(d) << "\n";
            return 0;
        }
        if (!dev->addUserCardRoll(r, &err)) {
            std::cerr << "taxbox: " << err << "\n";
            return 1;
        }
        return 0;
    }
    if (cmd == "office-return") {
        // Without --deadline the new deadline is a year from today.
        int deadline = todayPlusDays(365);
        if (rest.size() == 2 && rest[0] == "--deadline") {
            if (!parseDate(rest[1], &deadline)) return usage("bad deadline");
        } else if (!rest.empty()) {
            return usage("office-return [--deadline YYYYMMDD]");
        }
        if (!dev->officeReturn(deadline, &err)) {
            std::cerr << "taxbox: " << err << "\n";
            return 1;
        }
        return 0;
    }
    if (cmd == "monitor") {
        int declEnd = 0, deadline = 0;
        // DECL_END may be "0" instead of a date, which leaves declEnd at 0; NEW_DEADLINE must
        // always be a date.
        if (rest.size() != 2 || (rest[0] != "0" && !parseDate(rest[0], &declEnd)) ||
            !parseDate(rest[1], &deadline))
            return usage("monitor DECL_END|0 NEW_DEADLINE");
        std::cout << toHex(dev->makeMonitor(declEnd, deadline, 0, 0, 0)) << "\n";
        return 0;
    }
    if (cmd == "serve") return serveCommand(*dev, state, rest);
    if (cmd == "pubkey") {
        std::cout << dev->publicKeyPem();
        return 0;
    }
    // Any other command word gives a usage error, after the state has been opened.
    return usage("unknown command: " + cmd);
}
