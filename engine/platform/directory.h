// Directory listing (voice dubbing folders, custom maps).
#pragma once

struct t_dirListing {
  void* handle;
};

// False when the folder cannot be opened.
bool openDirectory(t_dirListing& listing, const char* path);
// The next entry's name (any kind, "." and ".." included) into name; false at the end.
bool nextDirectoryEntry(t_dirListing& listing, char* name, int size);
void closeDirectory(t_dirListing& listing);
