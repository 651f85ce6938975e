// The printer operations the adjustment page sets call, and only those: the
// maintenance operations implement them, and the page sets' tests stand a
// strict mock in their place.
#pragma once

#include <cstdint>

namespace vemra::mainte {

// The printer operations the adjustment pages call, in the sheet's terms:
// maintenance result codes, 0 for success.
class AdjustOperations {
 public:
  virtual ~AdjustOperations() = default;
  virtual int resetColorAndSendCheckColor(bool reset) = 0;
  virtual int adjustColor(int value) = 0;
  virtual int resetFireAndSendCheckFire(int head) = 0;
  virtual int adjustFire(int head, int value) = 0;
  virtual int getFireDone() const = 0;
  virtual void setFireDone(int done) = 0;
  virtual int sendCheckSameHead(int group, bool reset) = 0;
  virtual int adjustSameHead(int group, int value) = 0;
  virtual int getSameDone() const = 0;
  virtual void setSameDone(int done) = 0;
  virtual int resetFeedAndSendCheckFeed1() = 0;
  virtual int adjustFeed(int forward, int reverse) = 0;
  virtual int sendCheckFeed2() = 0;
  virtual int setBeltAndHead2(int param1, int param2, int param3, int param4) = 0;
  virtual void setPosBack(int medium) = 0;
  virtual int sendCheckPos(bool reset) = 0;
  virtual int getPositionX(std::int8_t& x) = 0;
  virtual int adjustPos(int x, int y) = 0;
  virtual void showAlert(int code) = 0;
  virtual void showAlertIf(int code) = 0;
};

}  // namespace vemra::mainte
