#include "subtitle/xc_video_sub_title.h"

xcVideoSubTitle::xcVideoSubTitle() = default;

xcVideoSubTitle::~xcVideoSubTitle() = default;
