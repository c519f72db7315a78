// Writes the reader target's starting corpus: every seed text behind every choice of reader (and
// the free value), in files named after the record ("name-seed", "value-seed").
//   make_seeds OUT_DIR SEED_FILE...

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "record_pick.hpp"

namespace fs = std::filesystem;

namespace {

std::string file_name(std::string name) {
    if (name.ends_with("[]")) name.replace(name.size() - 2, 2, "-list");
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR SEED_FILE...\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1];
    fs::create_directories(out);
    const auto& readers = melvora::fuzz::record_readers();
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string stem = fs::path(argv[a]).filename().string();
        for (std::size_t i = 0; i < melvora::fuzz::choice_count(); ++i) {
            std::string name = i < readers.size() ? file_name(readers[i].name) : "value";
            std::ofstream file(out / (name + "-" + stem), std::ios::binary);
            char choice[melvora::fuzz::kChoiceBytes];
            melvora::fuzz::put_choice(i, choice);
            file.write(choice, sizeof choice);
            file << seed;
            file.close();
            if (!file) {
                std::fprintf(stderr, "cannot write %s\n", (out / (name + "-" + stem)).c_str());
                return 1;
            }
        }
    }
    std::printf("%zu readers, %d seeds\n", readers.size(), argc - 2);
    return 0;
}
