// Every input of the fuzz targets' committed corpora, found bugs among them, replayed through
// the targets' own checks in every build of the tests: the sanitizer build, whose arrays move
// on every growth, sees there what a fuzzer would. A failed check aborts the test with the
// property's name. The targets' entry points are renamed for this binary (CMakeLists.txt).
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int pipeline_fuzz_one(const std::uint8_t* data, std::size_t size);
extern "C" int wire_fuzz_one(const std::uint8_t* data, std::size_t size);
extern "C" int large_fuzz_one(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') paths.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  return paths;
}

void replay(const char* corpus, int (*one)(const std::uint8_t*, std::size_t)) {
  const std::vector<std::string> paths = files_in(std::string(PLOVIS_FUZZ_CORPUS) + "/" + corpus);
  ASSERT_FALSE(paths.empty()) << corpus;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(path);
    one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

TEST(FuzzCorpus, Pipeline) { replay("pipeline", &pipeline_fuzz_one); }
TEST(FuzzCorpus, Wire) { replay("wire", &wire_fuzz_one); }
TEST(FuzzCorpus, Large) { replay("large", &large_fuzz_one); }

}  // namespace
