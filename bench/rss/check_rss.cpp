// SPDX-License-Identifier: MIT
// The peak memory of `zebcfg check` on the largest inputs it takes (4 MiB,
// and as many JSON values as it takes), each built to cost the most of one
// kind: one long text, many unknown members, a long array in an unknown
// member, a long array in a member of fixed length. Prints one line a case:
//
//   RSS/<case>,<input bytes>,<peak resident kB>
//
// usage: check_rss ZEBCFG FOLDER   (the inputs are written into FOLDER and
// removed again)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kInput = 4u * 1024 * 1024;
constexpr std::size_t kValues = 229000;  // just within what zebcfg takes

// `text` padded with spaces to the largest input.
std::string Padded(std::string text) {
    if (text.size() < kInput) text.append(kInput - text.size(), ' ');
    return text;
}

// `head`, then `item` repeated (joined by ',') while it fits, then `tail`.
std::string Repeated(const std::string& head, const std::string& item, const std::string& tail) {
    std::string text = head;
    for (std::size_t i = 0; i < kValues && text.size() + item.size() + 1 + tail.size() <= kInput; ++i) {
        if (i > 0) text += ',';
        text += item;
    }
    return Padded(text + tail);
}

std::string Members() {
    std::string text = "{";
    for (std::size_t i = 0; i < kValues / 2; ++i) {  // a member counts twice
        const std::string member = (i > 0 ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
        if (text.size() + member.size() + 1 > kInput) break;
        text += member;
    }
    return Padded(text + "}");
}

// The peak resident size, in kB, of `program` run with `args`.
long PeakKb(const std::string& program, const std::vector<std::string>& args) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_rss ZEBCFG FOLDER\n");
        return 2;
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LongText", std::string("{\"hostname\":\"") + std::string(kInput - 16, 'a') + "\"}"},
        {"UnknownMembers", Members()},
        {"UnknownArray", Repeated("{\"x\":[", "1", "]}")},
        {"FixedArray", Repeated("{\"Language_mask\":[", "1", "]}")},
    };
    int status = 0;
    for (const auto& c : cases) {
        const std::string file = std::string(argv[2]) + "/" + c.name + ".json";
        std::ofstream(file, std::ios::binary) << c.text;
        const long kb = PeakKb(argv[1], {"check", "--quiet", "ZEBCFG_SYS", file});
        std::remove(file.c_str());
        if (kb < 0) status = 1;
        std::printf("RSS/%s,%zu,%ld\n", c.name, c.text.size(), kb);
    }
    return status;
}
