// The demo data a fresh data folder starts with: three student accounts and the guest
// account, each with lessons from six months ago to two months ahead around `now`.
#pragma once

#include "service/DateText.h"
#include "service/Model.h"

namespace quorvia::service {

class DemoData {
 public:
  // Passwords of the student accounts are drawn at random; everything else follows from
  // `now`.
  static ServiceModel make(LocalTime now);
};

}  // namespace quorvia::service
