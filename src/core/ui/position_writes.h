#pragma once
// When the main window's place goes to the store. Every store write replaces the whole file on
// disk, so a drag, which moves the window dozens of times a second, is stored once, when it ends;
// a move from the keyboard or from another program once it has rested (the shell's rest timer);
// whatever is still pending when the window goes. The place the creation gives the window is
// stored at once, as part of the start-up, so that once the window shows the start-up's writes
// are over.
//
// A minimised window sits far off the screen, which is no place to come back to: nothing is
// stored while it is minimised, and a move still pending then waits for the window to come back
// (a window closed while minimised keeps the place stored before).
namespace tessaly {

class PositionWrites {
 public:
  // What the shell does next.
  enum class Step {
    kNothing,
    kStore,           // stop the rest timer and store the window's place now
    kStartRestTimer,  // (re)start the rest timer; Rested() when it fires
  };

  // The creation is over: from now on moves are gathered.
  void CreationDone() { created_ = true; }
  // The window moved (WM_MOVE).
  Step Moved(bool minimized);
  // A drag or a sizing with the mouse or keyboard loop began (WM_ENTERSIZEMOVE) or ended
  // (WM_EXITSIZEMOVE).
  void MoveLoopStarted() { in_move_loop_ = true; }
  Step MoveLoopEnded();
  // The rest timer fired; it fires once per start.
  Step Rested(bool minimized);
  // The window is going (WM_DESTROY).
  Step Ending(bool minimized);

 private:
  Step TakePending();

  bool created_ = false;
  bool in_move_loop_ = false;
  bool pending_ = false;
};

}  // namespace tessaly
