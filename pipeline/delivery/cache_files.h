// Files in the cache folder: print files for the viewer and API-mode spool
// files. The folder is writable by everyone, so files are created exclusively
// and never through a link, and a print file becomes visible to the viewer
// (mode 0777) only once it is complete. Its writer holds a lock (flock) on a
// file from its creation until it is published or removed, so that a file
// without its mode and without a lock is one whose writer was killed.
#pragma once

#include <cstdio>
#include <string>

namespace vemra {

// Makes the cache folder with mode 0777 when it is missing.
bool ensureCacheFolder(std::string& error);

// Path of the spool file with the given number.
std::string spoolFilePath(long number);

// Removes the files "*<extension>" of the cache folder that a writer of this
// user left unfinished (mode 0600, no writer holding them): what a job killed
// before its end leaves. Files of other users, published files and files
// that a live writer holds stay. Returns how many were removed.
int removeAbandonedCacheFiles(const std::string& extension);

// The writer's lock on a spool file: an API-mode job holds a write lock on its
// spool file from open to close, and the filter waits for more records only
// while it is held. It is a lock of the open file, so only someone who may
// write the file can take it, and it goes when the writer's last descriptor
// of the file closes, also when its process dies.
bool lockSpoolFile(int fd);
// True while a writer holds the lock on the spool file open as fd.
bool spoolFileLocked(int fd);

// True when path still names the file open as fd: in a folder that everyone
// may write, a name may have been removed and taken again.
bool pathNamesFile(const std::string& path, int fd);

// A new file in the cache folder. Until it is published, destroying the object
// removes the file, so that a failed job leaves nothing behind.
class CacheFile {
 public:
  CacheFile() = default;
  ~CacheFile();
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  // Creates "<stem><extension>", or "<stem>-1<extension>", "<stem>-2..." when
  // the name is taken, with the given mode, open for writing.
  bool create(const std::string& stem, const std::string& extension, std::string& error,
              unsigned mode = 0600);
  // Creates "<number><extension>", taking the next free number when the name
  // is taken; number is updated to the one used.
  bool createNumbered(long& number, const std::string& extension, std::string& error, unsigned mode = 0600);
  FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  bool active() const { return stream_ != nullptr; }
  // Closes the file and sets its mode; from then on the file is kept.
  bool publish(std::string& error, unsigned mode = 0777);
  // Closes the file and removes its name, unless the name is by now another file's.
  void discard();
  // Whether the file still stands under its name.
  bool stillNamed() const { return stream_ != nullptr && pathNamesFile(path_, ::fileno(stream_)); }

 private:
  // Opens path exclusively and locks it; false with errno set when it cannot.
  bool open(const std::string& path, unsigned mode);

  std::string path_;
  FILE* stream_ = nullptr;
};

}  // namespace vemra
