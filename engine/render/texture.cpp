// Textures: the render layer's one path into GL for pixels, colour lists and TGA reading.
#include "engine/render/texture.h"

t_renderStats renderStats;

void enableTextureUpload(bool) {}
bool textureUploadEnabled() { return false; }
void checkGlThread() {}
void uploadTexture(t_texture&, bool) {}
void deleteTexture(t_texture&) {}
void releaseTexture(t_texture&) {}
void swapRedBlue(t_texture&) {}
uint32_t getTexturePixel(const t_texture&, int, int) { return 0; }
void addTextureColor(t_colorList&, uint32_t, int, int, int) {}
void exchangeColorList(t_colorList&, qv_file&) {}
int loadTga(t_texture&, const char*, const char** error) { if (error) *error = "file not found"; return 0; }
