// Saving an auto-opened print file where the user chose: exactly the bytes
// that were loaded and shown, or nothing. They are read through the
// descriptor the window loaded the file from (whatever its name in the cache
// folder holds by now), no further than the size checked when it was opened,
// and only while the file is still as it was then: one that was cut short,
// appended to or rewritten since is no longer what the window shows, and is
// not saved. The copy is a new file of the user's own (the permissions the
// umask gives), staged as the library stages its files (platform/
// staged_file.h): made in the destination's folder without a name
// (O_TMPFILE), synced, and only then put at the destination, so the
// destination holds the whole file or what it held before, and any name the
// folder takes can be saved to. A folder that cannot be synced after fails
// the save and keeps what the destination held. Where the file system makes
// no unnamed files, the copy has a short name from the start. The cache file
// is the caller's.
#pragma once

#include <stop_token>
#include <string>

#include "apps/viewer/cache_folder.h"

namespace vemra::viewer {

// How the copy is made before it takes the destination's name.
enum class Staging {
  Unnamed,  // an unnamed file, or a short name where the file system makes none
  Named,    // a short name from the start
};

// Empty on success, else what went wrong (for the alert). A stop asked for
// ends the copy early, leaving the destination as it was.
std::string saveCopy(const CacheFile& from, const std::string& to, std::stop_token stop = {},
                     Staging staging = Staging::Unnamed);

}  // namespace vemra::viewer
