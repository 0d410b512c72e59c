#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/object/fields/TcValueField.h"
#include "core/object/fields/ValueText.h"

// Field type "FcChannel": a FcChannel member.
FC_FIELD_TYPE(FcChannelField, FcChannel, "FcChannel");
