// A store (or a raw database) opened for a test: null with the failure's
// words in error, so a test says ASSERT_TRUE(db) << error and checks the
// words of a refusal.
#pragma once
#include <memory>
#include <string>

#include "bbs/status.h"

namespace bbs::testing {

template <class T>
std::unique_ptr<T> opened(Result<std::unique_ptr<T>> r, std::string& error) {
    if (!r) {
        error = r.message();
        return nullptr;
    }
    return r.take();
}

}  // namespace bbs::testing
