// The GL half of the textures: the upload of a pixel block and the deletion of its name.
#include <GL/gl.h>

#include "engine/render/texture.h"

namespace {
// Leaves the new texture bound, and relies on the GL context being current on the calling thread.
void uploadGl(t_texture& t) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Only level 0 is supplied, and GL's default minifying filter needs mipmaps, so without this the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (t.bpp == 4) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(t.width), GLsizei(t.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data);
  } else {
    // Three-byte rows carry no padding: at width 5 a row is 15 bytes, where alignment 4 would step
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(t.width), GLsizei(t.height), 0, GL_RGB, GL_UNSIGNED_BYTE, t.data);
  }
  t.glName = name;
  renderStats.textureUploads++;
}

void deleteGl(t_texture& t) {
  GLuint name = t.glName;
  glDeleteTextures(1, &name);
  // A zero name makes a second deleteTexture return early.
  t.glName = 0;
  renderStats.textureDeletes++;
}
}  // namespace

void installGlTextures() { textureGl = {uploadGl, deleteGl}; }
