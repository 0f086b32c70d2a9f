// The store names the host's failure type as its own (bbs/status.h).
#pragma once
#include "bbs/status.h"

namespace bbs::store {
using bbs::Code;
using bbs::Result;
using bbs::Status;
}  // namespace bbs::store
