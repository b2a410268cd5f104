// Image databases: reading, writing, the registry of open databases and the upload hand-over.
#include "engine/render/idb.h"

std::atomic<int> idbDeferredMode{0};

float t_img::width() const { return float(right - left); }
float t_img::height() const { return float(bottom - top); }
int t_idb::open(const char*, bool, bool) { return 0; }
void t_idb::load(qv_file&, bool, const char*, bool, bool) {}
void t_idb::save(qv_file&, bool) {}
void t_idb::free(bool) {}
t_img* t_idb::getImage(int index) { return index >= 0 && index < imgs.count ? &imgs.list[index] : nullptr; }
void t_idb::uploadTextures(bool) {}
const char* getIdbName(const t_idb*) { return nullptr; }
int openIdbCount() { return 0; }
void uploadPendingIdb() {}
void freePendingIdb() {}
