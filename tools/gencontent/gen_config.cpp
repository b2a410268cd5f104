// "config_default.cfg": the configuration's defaults written by the game's own saver, so the
// fallback file holds every key the game stores, in the game's layout.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/session/shell/config.h"
#include "gencontent.h"

static void genConfig(GenContext& ctx) {
  namespace fs = std::filesystem;
  // The saver writes "config.cfg" into the per-user folder, which is the working folder when it
  // is writable: a scratch folder keeps any real configuration out of reach.
  fs::path scratch = fs::absolute(fs::path(ctx.outputDir) / ".config_scratch");
  fs::create_directories(scratch);
  fs::path previous = fs::current_path();
  fs::current_path(scratch);
  static t_config defaults;
  setConfigDefaults(&defaults);
  bool saved = saveConfig(&defaults, 0) != 0;
  fs::current_path(previous);
  std::ifstream in(scratch / "config.cfg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  fs::remove_all(scratch);
  if (!saved || text.str().empty()) {
    std::fprintf(stderr, "gencontent: the default configuration could not be written\n");
    std::exit(1);
  }
  std::string bytes = text.str();
  genWriteFile(ctx, "config_default.cfg", bytes.data(), bytes.size());
}

static GenStep step("10_config", genConfig);
