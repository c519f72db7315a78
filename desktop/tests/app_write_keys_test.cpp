// Every task that writes on the server is a `WriteJob`, which only `App::start_write` starts, with
// its operation key. The compiler holds the arms to it; this test holds the task factories, read
// from their sources: a factory whose body sends a POST, PUT, PATCH or DELETE (itself or through
// an endpoint or another factory that does) must return a `WriteJob`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Function {
    std::string returns;
    std::string body;
};

fs::path app_dir() { return fs::path(MELVORA_APP_STATE_DIR).parent_path(); }
fs::path repository() { return app_dir().parent_path().parent_path().parent_path(); }

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The functions defined at the start of a line in the `.cpp` files of `dir`, by name: the text from
/// their signature to the closing brace at the start of a line.
std::map<std::string, Function> functions_in(const fs::path& dir) {
    std::map<std::string, Function> out;
    const std::regex head(R"(^(?:\[\[nodiscard\]\]\s*)?([A-Za-z_][\w:<>, ]*?)\s+(\w+)\()");
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".cpp") continue;
        std::istringstream in(read(entry.path()));
        std::string line, name;
        Function current;
        for (; std::getline(in, line);) {
            std::smatch m;
            if (name.empty() && std::regex_search(line, m, head) && line.find(';') == std::string::npos) {
                name = m[2];
                current = {m[1], line + "\n"};
                continue;
            }
            if (name.empty()) continue;
            current.body += line + "\n";
            if (line.rfind('}', 0) == 0) {
                out[name] = current;
                name.clear();
            }
        }
    }
    return out;
}

bool sends_a_write(const std::string& body) {
    static const std::regex write(
        R"re("(POST|PUT|PATCH|DELETE)"|\b(post_json|put_json|post_empty|api_delete|with_secret_json_body)\b)re");
    return std::regex_search(body, write);
}

/// The names called in `body`: each identifier followed by "(".
std::set<std::string> called_in(const std::string& body) {
    std::set<std::string> out;
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < body.size();) {
        if (!word(body[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < body.size() && word(body[end])) ++end;
        std::size_t next = end;
        while (next < body.size() && body[next] == ' ') ++next;
        if (next < body.size() && body[next] == '(') out.insert(body.substr(i, end - i));
        i = end;
    }
    return out;
}

/// The names of `functions` that write, directly or through `writers` or one another.
std::set<std::string> writers_among(const std::map<std::string, Function>& functions, const std::set<std::string>& writers) {
    std::map<std::string, std::set<std::string>> calls;
    std::set<std::string> out;
    for (const auto& [name, f] : functions) {
        calls[name] = called_in(f.body);
        calls[name].erase(name);
        if (sends_a_write(f.body)) out.insert(name);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, callees] : calls) {
            if (out.count(name)) continue;
            for (const std::string& c : callees) {
                if (!out.count(c) && !writers.count(c)) continue;
                out.insert(name);
                grew = true;
                break;
            }
        }
    }
    return out;
}

/// POSTs that only compute (a comparison, an audit, a proposal, a printout) and change nothing on
/// the server, and the login, which the login screen locks while it runs.
const std::set<std::string> kNotWrites = {
    "task_compare_block_scenarios", "task_compare_duty_scenarios", "task_offer_audit",
    "task_propose_roster",          "task_driver_welcome_sheets",  "task_login",
};

TEST(WriteKeys, EveryTaskThatWritesIsAWriteJob) {
    std::map<std::string, Function> endpoints = functions_in(repository() / "core/src/api/endpoints");
    for (auto& [name, f] : functions_in(repository() / "core/src/api")) endpoints.emplace(name, f);
    const std::set<std::string> core_writers = writers_among(endpoints, {});
    ASSERT_TRUE(core_writers.count("api_save_roster")) << "the endpoint scan found no known writer";

    const std::map<std::string, Function> factories = functions_in(app_dir() / "tasks");
    const std::set<std::string> writers = writers_among(factories, core_writers);
    std::size_t write_jobs = 0;
    for (const std::string& name : writers) {
        if (name.rfind("task_", 0) != 0 || kNotWrites.count(name)) continue;
        const std::string& returns = factories.at(name).returns;
        EXPECT_NE(returns.find("WriteJob"), std::string::npos) << name << " writes but returns " << returns;
        write_jobs += returns.find("WriteJob") != std::string::npos;
    }
    EXPECT_GT(write_jobs, 50u) << "the factory scan found too few writes";
}

}  // namespace
