// A store opened for a test: null with the failure's words in error, so a
// test says ASSERT_TRUE(db) << error and checks the words of a refusal.
#pragma once
#include <memory>
#include <string>

#include "bbs/store/store.h"

namespace bbs::testing {

inline std::unique_ptr<store::Store> opened(store::Result<std::unique_ptr<store::Store>> r, std::string& error) {
    if (!r) {
        error = r.message();
        return nullptr;
    }
    return r.take();
}

}  // namespace bbs::testing
