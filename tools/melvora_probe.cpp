// melvora-probe decode <Record>   reads standard input as one reply body for that record
//                                 (<Record>[] for a list); prints "ok" or the failure.
// melvora-probe list              prints the registered record names.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "records/registry.hpp"

int main(int argc, char** argv) {
    using melvora::records::all_records;
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "list" && argc == 2) {
        for (const auto& name : all_records().names()) std::cout << name << '\n';
        return 0;
    }
    if (verb != "decode" || argc != 3) {
        std::cerr << "usage: melvora-probe decode <Record>|<Record>[]\n       melvora-probe list\n";
        return 2;
    }
    auto check = all_records().find(argv[2]);
    if (!check) {
        std::cerr << "unknown record: " << argv[2] << '\n';
        return 2;
    }
    std::string body((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (auto error = check(body)) {
        std::cout << error->to_string() << '\n';
        return 1;
    }
    std::cout << "ok\n";
    return 0;
}
