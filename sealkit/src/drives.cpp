/*
 * Finds where removable drives are mounted by combining two sources. A sysfs block directory is
 * scanned for removable devices and their partitions, and each line of a mountinfo file is matched
 * against those devices. A mount matches by device number or by the /dev name of its source. The
 * mount points are deduplicated and kept in the file's order. formatDriveList then packs the list
 * into a fixed, zero-terminated buffer of newline-ended entries.
 */
#include "drives.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace sealkit {
namespace {

std::string firstLine(const fs::path &file)
{
    // A missing or unreadable file yields an empty string, which the callers treat as no match.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::all_of(s.begin() + long(i) + 1, s.begin() + long(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // Decodes three octal digits, so '/media/my\040disk' becomes '/media/my disk'.
            out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct Devices {
    std::set<std::string> numbers; // "major:minor"
    std::set<std::string> names;   // "sdb", "sdb1"
};

Devices removableDevices(const fs::path &sysBlock)
{
    Devices devs;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable directory into an empty loop instead
    // of an exception; ec2 and ec3 below work the same way.
    for (const auto &entry : fs::directory_iterator(sysBlock, ec)) {
        const std::string name = entry.path().filename().string();
        // Floppy and optical names are skipped up front; optical devices under other names are
        // caught by the type check.
        if (startsWith(name, "fd") || startsWith(name, "sr"))
            continue;
        if (firstLine(entry.path() / "removable") != "1")
            continue;
        if (firstLine(entry.path() / "device" / "type") == "5") // optical (SCSI type ROM)
            continue;
        devs.names.insert(name);
        const std::string dev = firstLine(entry.path() / "dev");
        if (!dev.empty())
            devs.numbers.insert(dev);
        std::error_code ec2;
        for (const auto &part : fs::directory_iterator(entry.path(), ec2)) {
            std::error_code ec3;
            // Only subdirectories that contain a partition file count as partitions; other entries
            // of the device directory are ignored.
            if (!fs::exists(part.path() / "partition", ec3))
                continue;
            devs.names.insert(part.path().filename().string());
            const std::string pdev = firstLine(part.path() / "dev");
            if (!pdev.empty())
                devs.numbers.insert(pdev);
        }
    }
    return devs;
}

} // namespace

std::vector<std::string> removableMounts(const std::string &sysBlockDir, const std::string &mountInfo)
{
    std::vector<std::string> result;
    const Devices devs = removableDevices(sysBlockDir);
    if (devs.names.empty())
        return result;

    std::ifstream in(mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, number, root, mountPoint, field;
        // Lines with fewer than five fields are skipped.
        if (!(fields >> id >> parent >> number >> root >> mountPoint))
            continue;
        std::string source;
        // The optional fields vary in number, so the source is read after the '-' separator. If
        // there is no separator, source stays empty.
        while (fields >> field) {
            if (field == "-") {
                std::string type;
                fields >> type >> source;
                break;
            }
        }
        // Only mounts of a filesystem's root count, so bind mounts of a subdirectory are left out.
        if (root != "/")
            continue;
        const std::string sourceName = fs::path(unescape(source)).filename().string();
        // A mount belongs to the removable devices if its major:minor number matches, or if its
        // source is a /dev path whose file name is one of the device names.
        const bool ours = devs.numbers.count(number) ||
                          (startsWith(source, "/dev/") && devs.names.count(sourceName));
        if (!ours)
            continue;
        const std::string path = unescape(mountPoint);
        // Paths containing a newline are dropped because newline separates the entries in the
        // output.
        if (path.empty() || path.find('\n') != std::string::npos)
            continue;
        if (std::find(result.begin(), result.end(), path) == result.end())
            result.push_back(path);
    }
    return result;
}

void formatDriveList(const std::vector<std::string> &entries, char *out, std::size_t size)
{
    if (!out || size == 0)
        return;
    std::size_t used = 0, count = 0;
    for (const std::string &e : entries) {
        if (count == kMaxDrives)
            break;
        if (e.empty() || e.find('\n') != std::string::npos || e.find('\0') != std::string::npos)
            continue;
        // An entry that would not fit is skipped rather than cut, and later, shorter entries may
        // still fit. With size 76 and 60 bytes used, a 14-character entry needs 60+14+2 = 76 bytes
        // and fits, leaving out[75] for the zero.
        if (used + e.size() + 1 + 1 > size) // entry, '\n', final zero
            continue;
        std::memcpy(out + used, e.data(), e.size());
        used += e.size();
        out[used++] = '\n';
        ++count;
    }
    // used is at most size - 1 here, so the zero always lands inside the buffer; with no entries,
    // out is an empty string.
    out[used] = '\0';
}

} // namespace sealkit
