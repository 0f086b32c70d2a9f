// The page, built into the program from bbs/web/page/ (embed_page.cmake).
#pragma once

namespace bbs::web::page {
extern const char kIndexHtml[];
extern const char kAppJs[];
extern const char kAppCss[];
}  // namespace bbs::web::page
