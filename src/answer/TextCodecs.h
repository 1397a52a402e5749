// The text codecs the answer lookup uses: code page 936, UTF-8 and UTF-16, percent-encoding and
// Base64. They live with the platform's code page, below every layer that converts text.
#pragma once

#include "platform/TextCodecs.h"
