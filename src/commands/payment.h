// Transaction ends with payment forms ("$x", "$y"), a payment form on its own ("$b") and the card
// payment commands ("#g", "#h").
#pragma once

#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands {

int XEnd(Link& link, const XEndArgs* args);
int XEnd1(Link& link, const XEnd1Args* args);
int PaymentForm(Link& link, const PaymentFormArgs* args);
int CardTransaction(Link& link, const CardArgs* args);
int CardStore(Link& link, const CardArgs* args);

}  // namespace paragon::commands
