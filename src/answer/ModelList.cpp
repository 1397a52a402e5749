#include "answer/ModelList.h"

namespace tavelo {

ModelList FetchModelList(const AnswerServiceSettings&) {
    return {};
}

}  // namespace tavelo
