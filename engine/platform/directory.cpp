// Directory listing over POSIX directories, in the system's listing order.
#include "engine/platform/directory.h"

#include <dirent.h>

#include <cstdio>

// Walks a folder through one stored handle: opening sets it, each step copies out one entry's
// name, and closing frees and nulls it, so a repeated close does nothing.
bool openDirectory(t_dirListing& listing, const char* path) {
  listing.handle = opendir(path);
  return listing.handle != nullptr;
}

bool nextDirectoryEntry(t_dirListing& listing, char* name, int size) {
  if (!listing.handle) return false;
  dirent* e = readdir(static_cast<DIR*>(listing.handle));
  if (!e) return false;
  // A name longer than size - 1 is cut.
  std::snprintf(name, size_t(size), "%s", e->d_name);
  return true;
}

void closeDirectory(t_dirListing& listing) {
  if (listing.handle) closedir(static_cast<DIR*>(listing.handle));
  listing.handle = nullptr;
}
