// Applies the crash test's command texts 1..kTexts to a database through the
// command executor, printing "committed N" after each text's transaction has
// committed. The crash test kills it at random moments.
//   reliability_apply DB
#include <cstdio>
#include <string>

#include "bbs/script/executor.h"
#include "bbs/store/store.h"
#include "tests/reliability/crash_texts.h"
#include "tests/support/opened.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reliability_apply DB\n");
        return 2;
    }
    std::string error;
    bbs::store::Store::Options options;
    options.passwordCost = bbs::store::PasswordCost::Minimum;
    auto store = bbs::testing::opened(bbs::store::Store::open(argv[1], options), error);
    if (!store) {
        std::fprintf(stderr, "reliability_apply: %s\n", error.c_str());
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    bbs::script::Executor executor(*store);
    for (int n = 1; n <= reliability::kTexts; ++n) {
        const auto result = executor.execute(reliability::crashText(n));
        if (!result.committed || result.rejected() != 0) {
            std::fprintf(stderr, "reliability_apply: text %d: %s%s\n", n, result.failure.message.c_str(),
                         result.messages().c_str());
            return 1;
        }
        std::printf("committed %d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
