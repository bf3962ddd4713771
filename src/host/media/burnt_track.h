#pragma once
// The input's subtitle stream that is burnt into the picture, which the
// output leaves out unless `keep` (then without its default flag).

struct BurntTrack {
    int streamIndex = -1;  // none
    bool keep = false;
};
