// The bbshost program itself: a scripted tour of every screen against a demo
// database, and the exit status of a script that fails.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome shell(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class BbshostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(BBSHOST_PATH).empty()) GTEST_FAIL() << "bbshost was not built";
        char tmpl[] = "/tmp/velloran-bbshost-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        db_ = dir_ + "/demo.db";
        Outcome demo = shell(std::string(BBSHOST_PATH) + " demo " + db_);
        ASSERT_EQ(demo.status, 0) << demo.out;
    }
    void TearDown() override {
        if (!dir_.empty()) shell("rm -rf " + dir_);
    }
    Outcome session(const std::string& scriptPath) {
        return shell(std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " VELLORAN_PLUGIN_PATH " --script " + scriptPath);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string dir_, db_;
};

TEST_F(BbshostProgram, TourOfEveryScreenPrintsEachOne) {
    Outcome r = session(std::string(VELLORAN_SOURCE_DIR) + "/tests/integration/tour.bbs");
    ASSERT_EQ(r.status, 0) << r.out;
    for (int dialog : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21})
        EXPECT_NE(r.out.find("--- dialog " + std::to_string(dialog) + " "), std::string::npos) << "dialog " << dialog;
    EXPECT_EQ(r.out.find("\n? "), std::string::npos) << "a service call missed:\n" << r.out;
}

TEST_F(BbshostProgram, AFailingStepStopsTheScriptWithItsLine) {
    Outcome r = session(write("bad.bbs", "show\n\npress 4242\nshow\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 3: dialog 1 has no control 4242"), std::string::npos) << r.out;
}

TEST_F(BbshostProgram, ReadsTheScriptFromStandardInput) {
    Outcome r = shell("printf 'press \"Execute\"\\nexpect-screen 2\\n' | " + std::string(BBSHOST_PATH) + " --db " + db_ +
                  " --plugin " VELLORAN_PLUGIN_PATH " --script -");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(BbshostProgram, AMissingPluginOrDatabaseIsAClearError) {
    Outcome r = shell(std::string(BBSHOST_PATH) + " --db " + db_ + " --plugin " + dir_ + "/none.so --script -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot load the plug-in"), std::string::npos) << r.out;
    r = shell(std::string(BBSHOST_PATH) + " --db " + dir_ + "/nothing.db --script -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no such database"), std::string::npos) << r.out;
}

}  // namespace
