#pragma once

// The printer-protocol package: the frame and the client with its transports.
#include "thermlink/errors.h"
#include "thermlink/packet.h"
#include "thermlink/printer.h"
