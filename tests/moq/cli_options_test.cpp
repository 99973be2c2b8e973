/*
 * Checks ParseCliArguments, which turns the command line into CliOptions or into an error text.
 * The first argument names the command, and the first plain argument after it names the archive.
 * Later plain arguments become names, @lists or the sfx stub. Switches may come anywhere after the
 * command, glued to their value or followed by it, and each command accepts only its own set.
 */
#include "moq/cli_options.h"

#include "moq/cli_stub_path.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Puts "moq" in front as argv[0], so each test lists only the real arguments.
CliParseResult Parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"moq"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseCliArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(CliOptions, ExtractSwitchesGluedOrSeparateAnywhere) {
  // "-oout dir" is one argument, so the value may hold a space. The switches before and after the
  // archive all apply, and "docs\\*.txt" is kept as typed.
  CliParseResult r = Parse({"x", "-oout dir", "setup.moq", "-psecret", "-y", "-q", "docs\\*.txt"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.command, CliCommand::Extract);
  EXPECT_EQ(r.options.archive, "setup.moq");
  EXPECT_EQ(r.options.outDir, "out dir");
  EXPECT_EQ(r.options.password, "secret");
  EXPECT_TRUE(r.options.passwordGiven);
  EXPECT_EQ(r.options.replace, ReplaceMode::All);
  EXPECT_TRUE(r.options.quiet);
  ASSERT_EQ(r.options.names.size(), 1u);
  EXPECT_EQ(r.options.names[0], "docs\\*.txt");

  // A bare "-o" takes the next argument as its folder, and -n sets Never.
  r = Parse({"x", "a.moq", "-o", "dest", "-n"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.outDir, "dest");
  EXPECT_EQ(r.options.replace, ReplaceMode::Never);
  EXPECT_FALSE(r.options.passwordGiven);
}

TEST(CliOptions, AddMethodSolidAndStub) {
  CliParseResult r =
      Parse({"a", "-m5", "-s", "-sfx", "stub.exe", "-cscript.txt", "setup.exe", "dir", "file"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.command, CliCommand::Add);
  EXPECT_EQ(r.options.method, 5);
  EXPECT_TRUE(r.options.solid);
  EXPECT_EQ(r.options.sfxStub, "stub.exe");
  EXPECT_EQ(r.options.commentFile, "script.txt");
  EXPECT_EQ(r.options.archive, "setup.exe");
  EXPECT_EQ(r.options.names, (std::vector<std::string>{"dir", "file"}));
  // Without -m the method stays -1; a glued "-sfxstub" gives the stub "stub".
  EXPECT_EQ(Parse({"a", "x.moq", "f"}).options.method, -1);
  EXPECT_EQ(Parse({"a", "-sfxstub", "x.moq", "f"}).options.sfxStub, "stub");
  // Plain -s turns solid mode on with group size 0. "-s16m" gives 16 << 20 = 16777216.
  EXPECT_EQ(r.options.solidGroupSize, 0u);
  r = Parse({"a", "-s16m", "x.moq", "f"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.solid);
  EXPECT_EQ(r.options.solidGroupSize, uint64_t(16) << 20);
}

TEST(CliOptions, ThreadsAndAccessTimes) {
  // "-mt3" sets threads and leaves method at -1, so it is not read as -m with a value.
  CliParseResult r = Parse({"a", "-mt3", "x.moq", "f"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.threads, 3);
  EXPECT_FALSE(r.options.accessTimes);
  EXPECT_EQ(r.options.method, -1);
  // "-mt" may take its count from the next argument, and -ta sets access times.
  r = Parse({"a", "x.moq", "-mt", "64", "-ta", "f"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.threads, 64);
  EXPECT_TRUE(r.options.accessTimes);
  EXPECT_EQ(r.options.names, std::vector<std::string>{"f"});
  // Without -mt, threads stays 0.
  EXPECT_EQ(Parse({"a", "x.moq", "f"}).options.threads, 0);
  // Extraction and testing decode with them.
  EXPECT_EQ(Parse({"x", "-mt1", "x.moq"}).options.threads, 1);
  EXPECT_EQ(Parse({"t", "x.moq", "-mt", "2"}).options.threads, 2);
}

TEST(CliOptions, StreamsAndSecurityOnlyWhenAdding) {
  // -os and -ow set streams and security only for add.
  CliParseResult r = Parse({"a", "x.moq", "-os", "f", "-ow"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.streams);
  EXPECT_TRUE(r.options.security);
  EXPECT_EQ(r.options.names, std::vector<std::string>{"f"});
  r = Parse({"a", "x.moq", "f"});
  EXPECT_FALSE(r.options.streams || r.options.security);
  // For x, "-os" is the output folder "s".
  r = Parse({"x", "x.moq", "-os"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.outDir, "s");
  // For x, "-os" is the output folder "s", while t rejects the switch.
  EXPECT_FALSE(Parse({"t", "x.moq", "-os"}).ok);
}

TEST(CliOptions, PpmMethod) {
  struct Case {
    const char* arg;
    int order, megabytes;
  };
  // An omitted order or size stays 0; each form sets ppm and method 5.
  const Case cases[] = {{"-mp", 0, 0}, {"-mp8", 8, 0}, {"-mp64:256", 64, 256}, {"-mp:16", 0, 16}, {"-mp2:1", 2, 1}};
  for (const Case& c : cases) {
    CliParseResult r = Parse({"a", c.arg, "x.moq", "f"});
    ASSERT_TRUE(r.ok) << c.arg << ": " << r.error;
    EXPECT_TRUE(r.options.ppm);
    EXPECT_EQ(r.options.method, 5);
    EXPECT_EQ(r.options.ppmOrder, c.order) << c.arg;
    EXPECT_EQ(r.options.ppmMegabytes, c.megabytes) << c.arg;
  }
  // Order must be 2..64 and size 1..256. An empty size, letters, a second colon or an overlong
  // number are refused with one shared message.
  for (const char* bad : {"-mp1", "-mp65", "-mp8:0", "-mp8:257", "-mp8:", "-mpx", "-mp8:16:1", "-mp99999999"}) {
    CliParseResult r = Parse({"a", bad, "x.moq", "f"});
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_EQ(r.error, std::string("bad method ") + bad + ": use -mp[ORDER][:MB], ORDER 2..64, MB 1..256");
  }
}

// A password is glued to its switch or absent, never the next argument.
TEST(CliOptions, Passwords) {
  // A bare "-p" does not take "a.moq" as the password. The password is empty but passwordGiven is
  // set, and a.moq stays the archive.
  CliParseResult r = Parse({"x", "-p", "a.moq"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.passwordGiven);
  EXPECT_EQ(r.options.password, "");
  EXPECT_EQ(r.options.archive, "a.moq");

  // -hp also sets encryptHeaders, -p does not, and x refuses -hp.
  r = Parse({"a", "-hpsecret", "x.moq", "f"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.encryptHeaders);
  EXPECT_EQ(r.options.password, "secret");
  r = Parse({"a", "-pother", "x.moq", "f"});
  EXPECT_FALSE(r.options.encryptHeaders);
  EXPECT_EQ(r.options.password, "other");
  EXPECT_TRUE(Parse({"a", "-hp", "x.moq", "f"}).options.passwordGiven);
  EXPECT_FALSE(Parse({"x", "-hpsecret", "a.moq"}).ok);
}

TEST(CliOptions, DoubleDashEndsSwitches) {
  // After "--", "-m1" and "-" are names, and the method stays -1.
  CliParseResult r = Parse({"a", "x.moq", "--", "-m1", "-"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.method, -1);
  EXPECT_EQ(r.options.names, (std::vector<std::string>{"-m1", "-"}));
}

TEST(CliOptions, HelpAndVersion) {
  // No arguments at all is no error and leaves the command None.
  EXPECT_EQ(Parse({}).options.command, CliCommand::None);
  EXPECT_TRUE(Parse({}).ok);
  EXPECT_EQ(Parse({"--help"}).options.command, CliCommand::Help);
  EXPECT_EQ(Parse({"--help"}).options.helpFor, CliCommand::None);
  // A command after --help picks its page, and a command before it does the same through helpFor.
  EXPECT_EQ(Parse({"--help", "a"}).options.helpFor, CliCommand::Add);
  EXPECT_EQ(Parse({"--version"}).options.command, CliCommand::Version);
  for (const char* cmd : {"x", "t", "l", "a"}) {
    CliParseResult r = Parse({cmd, "--help"});
    ASSERT_TRUE(r.ok) << cmd;
    EXPECT_EQ(r.options.command, CliCommand::Help);
    EXPECT_STREQ(CliCommandName(r.options.helpFor), cmd);
  }
  // --help wins over what would otherwise be an error.
  EXPECT_TRUE(Parse({"x", "-z", "--help"}).ok == false);
  // Once --help has been seen, a later unknown switch no longer fails the parse.
  EXPECT_TRUE(Parse({"x", "--help", "-z"}).ok);
}

TEST(CliOptions, Volumes) {
  struct Case {
    std::vector<const char*> args;
    uint64_t volumeSize;
    bool oldNumbering;
  };
  // Sizes take binary suffixes in either case: 64k is 65536, 3M is 3145728 and 2g is 2147483648.
  // -vn turns on old numbering.
  const Case cases[] = {
      {{"a", "-v1000", "x.moq", "f"}, 1000, false},
      {{"a", "-v", "64k", "x.moq", "f"}, 64 << 10, false},
      {{"a", "-v3M", "-vn", "x.moq", "f"}, 3 << 20, true},
      {{"a", "x.moq", "-v2g", "f"}, 2ull << 30, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"moq"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliParseResult r = ParseCliArguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.volumeSize, c.volumeSize);
    EXPECT_EQ(r.options.oldNumbering, c.oldNumbering);
    EXPECT_EQ(r.options.names, std::vector<std::string>{"f"});
  }
}

// The switches and names of scripted runs: -json, -x, @lists and -sfx
// without a stub.
TEST(CliOptions, ListsExcludesJsonAndDefaultStub) {
  // "@list.txt" is not a name; it is recorded with at = 1, the count of names before it. "-x *.o"
  // and "-xbuild" both exclude, and "@literal" after "--" is a plain name.
  CliParseResult r = Parse({"a", "x.moq", "-x", "*.o", "a", "@list.txt", "-xbuild", "b", "--", "@literal"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.names, (std::vector<std::string>{"a", "b", "@literal"}));
  ASSERT_EQ(r.options.listFiles.size(), 1u);
  EXPECT_EQ(r.options.listFiles[0].at, 1u);
  EXPECT_EQ(r.options.listFiles[0].path, "list.txt");
  EXPECT_EQ(r.options.excludes, (std::vector<std::string>{"*.o", "build"}));
  // A list alone is enough files to add.
  EXPECT_TRUE(Parse({"a", "x.moq", "@only.txt"}).ok);

  // -json is for l only and is off unless given.
  EXPECT_TRUE(Parse({"l", "x.moq", "-json"}).options.json);
  EXPECT_FALSE(Parse({"l", "x.moq"}).options.json);

  struct StubCase {
    std::vector<const char*> args;
    const char* stub;
  };
  // A following switch, "--" or the end of arguments leaves -sfx with DefaultStubName. A following
  // plain argument, or a glued one, becomes the stub.
  const StubCase stubs[] = {
      {{"a", "-sfx", "-c", "s.txt", "setup.exe", "f"}, DefaultStubName},
      {{"a", "setup.exe", "f", "-sfx"}, DefaultStubName},
      {{"a", "-sfx", "--", "setup.exe", "f"}, DefaultStubName},
      {{"a", "-sfx", "my/stub.exe", "setup.exe", "f"}, "my/stub.exe"},
      {{"a", "-sfxmoqsfx64.exe", "setup.exe", "f"}, "moqsfx64.exe"},
  };
  for (const StubCase& c : stubs) {
    std::vector<const char*> argv{"moq"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    r = ParseCliArguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.sfxStub, c.stub);
    EXPECT_EQ(r.options.archive, "setup.exe");
  }
}

TEST(CliOptions, Errors) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // Unknown switches name the command they were given to, and a switch before any command gets its
  // own message. Counts and sizes too large to fit are refused, not wrapped.
  const Case cases[] = {
      {{"q", "a.moq"}, "unknown command 'q'"},
      {{"x"}, "no archive name given"},
      {{"a", "x.moq"}, "no files to add given"},
      {{"l", "a.moq", "extra"}, "unexpected argument 'extra'"},
      {{"x", "a.moq", "-o"}, "switch -o needs a value"},
      {{"x", "a.moq", "-y", "-n"}, "-y and -n exclude each other"},
      {{"a", "x.moq", "-m6", "f"}, "bad method -m6: use -m0 to -m5"},
      {{"a", "x.moq", "-m", "f"}, "bad method -m: use -m0 to -m5"},
      {{"t", "a.moq", "-y"}, "unknown switch -y for 't'"},
      {{"x", "a.moq", "-m1"}, "unknown switch -m1 for 'x'"},
      {{"l", "a.moq", "-q"}, "unknown switch -q for 'l'"},
      {{"a", "x.moq", "-kx", "f"}, "unknown switch -kx for 'a'"},
      {{"x", "a.moq", "-yy"}, "unknown switch -yy for 'x'"},
      {{"x", "a.moq", "-c", "f"}, "unknown switch -c for 'x'"},
      {{"a", "x.moq", "-mt0", "f"}, "bad thread count 0: use -mt1 to -mt64"},
      {{"a", "x.moq", "-mt65", "f"}, "bad thread count 65: use -mt1 to -mt64"},
      {{"a", "x.moq", "-mt2x", "f"}, "bad thread count 2x: use -mt1 to -mt64"},
      {{"a", "x.moq", "-mt99999999999", "f"}, "bad thread count 99999999999: use -mt1 to -mt64"},
      {{"a", "x.moq", "f", "-mt"}, "switch -mt needs a value"},
      {{"x", "a.moq", "-ta"}, "unknown switch -ta for 'x'"},
      {{"a", "x.moq", "-v0", "f"}, "bad volume size 0: use -vSIZE with k, m or g, as in -v100m"},
      {{"a", "x.moq", "-s0", "f"}, "bad solid group size 0: use -sSIZE with k, m or g, as in -s64m"},
      {{"a", "x.moq", "-sf", "f"}, "bad solid group size f: use -sSIZE with k, m or g, as in -s64m"},
      {{"a", "x.moq", "-v10x", "f"}, "bad volume size 10x: use -vSIZE with k, m or g, as in -v100m"},
      {{"a", "x.moq", "-vk", "f"}, "bad volume size k: use -vSIZE with k, m or g, as in -v100m"},
      {{"a", "x.moq", "-v99999999999999g", "f"},
       "bad volume size 99999999999999g: use -vSIZE with k, m or g, as in -v100m"},
      {{"a", "x.moq", "-vn", "f"}, "-vn needs -vSIZE: it names volumes"},
      {{"x", "a.moq", "-v1k"}, "unknown switch -v1k for 'x'"},
      {{"-z", "a.moq"}, "unknown switch -z: a command comes first"},
      {{"x", "a.moq", "-json"}, "unknown switch -json for 'x'"},
      {{"x", "a.moq", "-x", "m"}, "unknown switch -x for 'x'"},
      {{"a", "x.moq", "f", "-x"}, "switch -x needs a value"},
      {{"l", "a.moq", "@list"}, "unexpected argument '@list'"},
  };
  // Each case checks both the failure and the exact text.
  for (const Case& c : cases) {
    std::vector<const char*> argv{"moq"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliParseResult r = ParseCliArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_FALSE(r.ok) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
