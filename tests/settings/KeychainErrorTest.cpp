/*
 * Pins down the text an error shows to the user and what makes two errors equal. Descriptions run
 * as a table of cases, each building an error and comparing its whole text.
 */
#include "settings/KeychainError.h"

#include "KeychainPrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

struct DescriptionCase
{
    const char* name;
    KeychainError error;
    const char* description;
};

void PrintTo(const DescriptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeychainErrorDescription : public testing::TestWithParam<DescriptionCase>
{ };

} // namespace

TEST_P(KeychainErrorDescription, IsTheFixedText)
{
    EXPECT_EQ(GetParam().error.description(), QString::fromUtf8(GetParam().description));
}

// The status is printed as a signed decimal, and the colon and message appear only when a message
// was given: 7 with "odd" becomes "Keychain error (7): odd". INT32_MIN covers the lowest value the
// status can take.
INSTANTIATE_TEST_SUITE_P(Cases, KeychainErrorDescription,
    testing::Values(DescriptionCase {"withMessage",
                        KeychainError::unexpectedStatus(-25308, QStringLiteral("The keyring collection is locked")),
                        "Keychain error (-25308): The keyring collection is locked"},
        DescriptionCase {"withoutMessage", KeychainError::unexpectedStatus(-2070), "Keychain error (-2070)"},
        DescriptionCase {
            "positiveStatus", KeychainError::unexpectedStatus(7, QStringLiteral("odd")), "Keychain error (7): odd"},
        DescriptionCase {"extremeStatus", KeychainError::unexpectedStatus(INT32_MIN), "Keychain error (-2147483648)"},
        DescriptionCase {"invalidData", KeychainError::invalidData(), "Keychain returned invalid UTF-8 data."}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

// Because the message is left out of equality, other tests can compare by status alone and must
// check the description separately.
TEST(KeychainError, EqualityFollowsCaseAndStatusNotTheCapturedMessage)
{
    EXPECT_EQ(
        KeychainError::unexpectedStatus(-25308, QStringLiteral("locked")), KeychainError::unexpectedStatus(-25308));
    EXPECT_NE(KeychainError::unexpectedStatus(-25308), KeychainError::unexpectedStatus(-25291));
    EXPECT_EQ(KeychainError::invalidData(), KeychainError::invalidData());
    // Status 0 must not pass for invalid data, so the kind of error is compared as well as the
    // number.
    EXPECT_NE(KeychainError::invalidData(), KeychainError::unexpectedStatus(0));
}
