#pragma once
// Base of the acquisition object. It carries no state and no behaviour.
class CHardEcp {
 public:
  CHardEcp() = default;
  virtual ~CHardEcp() = default;
  CHardEcp(const CHardEcp&) = delete;
  CHardEcp& operator=(const CHardEcp&) = delete;
};
