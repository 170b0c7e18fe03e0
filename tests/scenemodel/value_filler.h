// The base of the test fillers that set record members to a sequence of
// distinct values: the running count, and the call that fills several
// members in turn through the filler's own overloads.
#pragma once

template <class Filler> class ValueFiller {
public:
  template <class A, class B, class... Rest> void operator()(A &a, B &b, Rest &...rest) {
    Self()(a);
    Self()(b);
    (Self()(rest), ...);
  }

protected:
  // 1 on the first call, then one more on each.
  int Step() { return ++count_; }

private:
  Filler &Self() { return static_cast<Filler &>(*this); }
  int count_ = 0;
};
