#pragma once

class FcString;

// Outside a race, the missing-controller message is cut short after its
// port number (and after the German verb that follows it) and ends with a
// full stop; while racing, or without a port digit, it stays whole.
void TrimPortMessage(bool racing, FcString& text);
