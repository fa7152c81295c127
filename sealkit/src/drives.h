// Listing of mounted removable drives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sealkit {

// Mount points (in mount table order, without duplicates) of file systems
// mounted from block devices whose "removable" flag is set, or from their
// partitions. Floppy and optical drives are left out, as are bind mounts of
// a sub-folder. sysBlockDir is normally /sys/block, mountInfo
// /proc/self/mountinfo.
std::vector<std::string> removableMounts(const std::string &sysBlockDir, const std::string &mountInfo);

// Writes at most kMaxDrives entries into out[0..size), each followed by '\n',
// always zero-terminated. An entry that does not fit whole is left out, so no
// partial path is ever written.
inline constexpr std::size_t kMaxDrives = 25;
void formatDriveList(const std::vector<std::string> &entries, char *out, std::size_t size);

} // namespace sealkit
