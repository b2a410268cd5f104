// The sample content generator: each content format is one file of this folder that
// registers its step; steps run in name order, each writing its files into the content folder.
#pragma once

#include <string>
#include <vector>

struct GenContext {
  std::string sourceDir;   // the repository's content/ (readable sources)
  std::string outputDir;   // the build's content folder
  // Path of a file inside the output folder, creating its folder.
  std::string out(const std::string& relative) const;
  std::string source(const std::string& relative) const;
};

using GenStepFn = void (*)(GenContext& ctx);

struct GenStep {
  GenStep(const char* name, GenStepFn fn);
};

// Writes bytes to a file of the output folder (creating folders); stops the generator on failure.
void genWriteFile(const GenContext& ctx, const std::string& relative, const void* data, size_t size);
void genWriteFile(const GenContext& ctx, const std::string& relative, const std::vector<unsigned char>& bytes);
