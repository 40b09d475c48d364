// Runs the report fuzz target on random inputs for a bounded time where libFuzzer is not available: pieces of
// templates and expressions shuffled and cut, so the inputs get past the first check.
//   fuzz_report [seconds]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::mt19937 random(2015);
    const char* pieces[] = {"<report version=\"1\">", "<page width=\"148\" height=\"210\">", "<band top=\"20\" height=\"5\">",
                            "<object kind=\"memo\" x=\"1\" y=\"2\" width=\"50\" height=\"5\">", "<line>", "</line>",
                            "</object>", "</band>", "</page>", "</report>", "<variables><variable name=\"А\" value=\"[А]\"/></variables>",
                            "[", "]", "(", ")", "'", "IIF(", "FORMATFLOAT('#,##0.00', ", "ECHO(", ",", "+", "-", "*", "/",
                            " mod ", "=", "<>", "<=", " and ", " not ", "1234.5", "0", "БРУТТО", "А", "<object kind=\"checkbox\">",
                            "kind=\"shape\" shape=\"ellipse\"", "font-size=\"1e9\"", "\xff", "&amp;", "<!--", "-->"};
    long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string input(1, char(random() % 2));
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i)
            input += random() % 8 == 0 ? std::string(1, char(random())) : pieces[random() % std::size(pieces)];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::printf("fuzz_report: %ld random inputs, no fault\n", runs);
    return 0;
}
