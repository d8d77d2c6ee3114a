// The proof a request carries of its reply mapping: where each end puts it
// and when the server's side takes it.
#include <cmdtransport/request_proof.h>
#include <cmdtransport/transport.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows a request's proof from making to use, with a plain buffer standing for the reply
// mapping. PrepareRequest writes the proof into the view and appends it to the payload,
// SplitRequest finds text and proof in that payload, and TakeRequestProof compares the carried
// proof with the one in the view and clears it on a match. The tests read the view's copy through
// this helper, which takes a fixed length because a proof may contain zero bytes.
std::string ProofInView(const std::vector<char>& view) {
    return std::string(view.data() + cmdtransport::kRequestProofOffset, cmdtransport::kRequestProofSize);
}

TEST(RequestProof, IsWrittenAtTheMappingsEndAndSentAfterTheTextsZero) {
    std::vector<char> view(cmdtransport::kMappingSize, '\0');
    const std::string text = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    std::string payload;
    ASSERT_TRUE(cmdtransport::PrepareRequest(view.data(), text, payload));
    ASSERT_EQ(payload.size(), text.size() + 1 + cmdtransport::kRequestProofSize);
    EXPECT_EQ(payload.substr(0, text.size() + 1), text + '\0');
    EXPECT_EQ(payload.substr(text.size() + 1), ProofInView(view));
    // All zeros is the state of a used proof, so a fresh one must differ from it.
    EXPECT_NE(ProofInView(view), std::string(cmdtransport::kRequestProofSize, '\0'));
    // Nothing else of the view is touched: the reply's room stays as it was.
    EXPECT_EQ(std::string(view.data(), cmdtransport::kReplyTextSize), std::string(cmdtransport::kReplyTextSize, '\0'));

    cmdtransport::RequestParts parts;
    // The proof is compared through the pointer in parts while payload is still unchanged; the
    // next PrepareRequest writes payload anew.
    ASSERT_TRUE(cmdtransport::SplitRequest(payload.data(), payload.size(), parts));
    EXPECT_EQ(parts.text, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.proof), cmdtransport::kRequestProofSize),
              ProofInView(view));

    const std::string first = ProofInView(view);
    // The same view and text are used again, so a proof derived from either alone would repeat and
    // fail here.
    ASSERT_TRUE(cmdtransport::PrepareRequest(view.data(), text, payload));
    EXPECT_NE(ProofInView(view), first) << "the same proof twice";
}

TEST(RequestProof, APayloadWithoutTheProofRightAfterTheTextIsNotSplit) {
    const std::string text = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    // The filler contains no zero byte, so the only zeros in a payload are those a case puts
    // there.
    const std::string proof(cmdtransport::kRequestProofSize, 'p');
    // The first zero ends the text, and exactly kRequestProofSize bytes must follow it. With a
    // zero at index 10 the rest of the text counts as part of what follows, which is then too
    // long. An empty text is still split: the rule concerns the layout, not the content.
    struct Case {
        const char* what;
        std::string payload;
        bool split;
    } cases[] = {
        {"the text and its zero", text + '\0', false},
        {"a proof a byte short", text + '\0' + proof.substr(1), false},
        {"a byte after the proof", text + '\0' + proof + 'x', false},
        {"no zero at all", text + proof, false},
        {"a zero inside the text", text.substr(0, 10) + '\0' + text.substr(10) + '\0' + proof, false},
        {"an empty text", std::string(1, '\0') + proof, true},
        {"text, zero, proof", text + '\0' + proof, true},
    };
    for (const Case& c : cases) {
        cmdtransport::RequestParts parts;
        EXPECT_EQ(cmdtransport::SplitRequest(c.payload.data(), c.payload.size(), parts), c.split) << c.what;
    }
}

TEST(RequestProof, IsTakenOnceAndOnlyWhenEqual) {
    std::vector<char> view(cmdtransport::kMappingSize, '\0');
    std::string payload;
    ASSERT_TRUE(cmdtransport::PrepareRequest(view.data(), "x", payload));
    // The payload is 'x', its zero and then the proof, so the proof starts at index 2.
    std::string carried = payload.substr(2);
    const std::string kept = ProofInView(view);

    std::string other = carried;
    // Only the lowest bit of the last byte differs, so a comparison that stopped early would take
    // this proof.
    other.back() = static_cast<char>(other.back() ^ 1);
    EXPECT_FALSE(cmdtransport::TakeRequestProof(view.data(), reinterpret_cast<const unsigned char*>(other.data())));
    // A wrong guess must leave the kept proof in place, or anyone's bad request would use up the
    // one the real sender still has to present.
    EXPECT_EQ(ProofInView(view), kept) << "a wrong proof cleared the right one";

    EXPECT_TRUE(cmdtransport::TakeRequestProof(view.data(), reinterpret_cast<const unsigned char*>(carried.data())));
    EXPECT_EQ(ProofInView(view), std::string(cmdtransport::kRequestProofSize, '\0'));
    // The same bytes that were just accepted now fail, because taking the proof cleared the view's
    // copy.
    EXPECT_FALSE(cmdtransport::TakeRequestProof(view.data(), reinterpret_cast<const unsigned char*>(carried.data())));
    // The zeros of a used proof are no proof.
    const std::string zeros(cmdtransport::kRequestProofSize, '\0');
    // After use the view holds zeros, so a plain comparison would find these equal; the cleared
    // state has to be refused separately.
    EXPECT_FALSE(cmdtransport::TakeRequestProof(view.data(), reinterpret_cast<const unsigned char*>(zeros.data())));
}

}  // namespace
