// Stand-in: conditional assembly, radix and case directives.
#include "assembler/AdConditional.h"

#include "assembler/AcParser.h"
#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"

ApAction AdConditional::Create(ApAction dir, ApAction) {
    AsReportFailure("AdConditional::Create", "conditional assembly is not available yet",
                    AcParserCurrentRange());
    return dir;
}

ApAction AdConditional::CreateEnd(ApAction dir) {
    AsReportFailure("AdConditional::Create", "conditional assembly is not available yet",
                    AcParserCurrentRange());
    return dir;
}

ApAction AdCase::Create(ApAction dir) {
    ApAction list = dir;
    AcGetState()->settings.caseSensitive = ApActionGetInt(list) == 30007;
    return dir;
}

ApAction AdRadix::Create(ApAction value) {
    AeExpression e;
    ApAction list = value;
    list >> e;
    AeValue64 radix = AeValueOrZero(e);
    AcGetState()->settings.defaultRadix = radix == AeValue64() ? 10 : static_cast<int32_t>(radix.Low());
    return value;
}
