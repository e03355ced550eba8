#include "core/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/testing/temp_folder.h"

namespace brivel {
namespace {

std::string Hex(std::string_view bytes) {
    Sha256 digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

// The test vectors of FIPS 180-4's examples, and lengths on both sides of the padding's
// limits (55 bytes still fit the length in the last block, 56 do not).
TEST(Sha256, GivesTheDigestsOfTheStandardsExamples) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(c.message), c.digest) << c.message.size() << " bytes";
    }
}

// Fed in pieces of every size around the block's 64 bytes, the digest is the one of the whole;
// sha256sum, a tool nobody here wrote, agrees for each length around the padding's limits.
TEST(Sha256, AgreesWithSha256sumWhateverThePieces) {
    testing::TempFolder folder;
    std::string data;
    for (int i = 0; i < 70000; ++i) {
        data += static_cast<char>((i * 131 + (i >> 7)) & 0xFF);
    }
    const std::vector<std::size_t> lengths = {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 70000};
    std::string command = "cd " + testing::ShellQuote(folder.Path()) + " && sha256sum";
    std::vector<std::string> ours;
    for (const std::size_t length : lengths) {
        const std::string name = std::to_string(length);
        folder.Write(name, std::string_view(data).substr(0, length));
        command += " " + name;
        const std::string whole = Hex(std::string_view(data).substr(0, length));
        for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 1000u}) {
            Sha256 digest;
            for (std::size_t at = 0; at < length; at += piece) {
                digest.Update(data.data() + at, std::min(piece, length - at));
            }
            EXPECT_EQ(digest.FinishHex(), whole) << length << " bytes in pieces of " << piece;
        }
        ours.push_back(whole + "  " + name + "\n");
    }
    const testing::CommandResult sums = testing::RunCommand(command);
    ASSERT_TRUE(sums.ok) << sums.output;
    std::string expected;
    for (const std::string& line : ours) {
        expected += line;
    }
    EXPECT_EQ(sums.output, expected);
}

TEST(Sha256, StartsOverAfterFinishing) {
    Sha256 digest;
    digest.Update("something else");
    digest.Finish();
    digest.Update("abc");
    EXPECT_EQ(digest.FinishHex(), Hex("abc"));
}

}  // namespace
}  // namespace brivel
