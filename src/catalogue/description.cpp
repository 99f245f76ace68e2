// PLACEHOLDER until the description index lands: no song gets a description.
#include "catalogue/description.h"

namespace catlog {

struct description_index::index {};

description_index::description_index(file_system& fs, std::string dos_path)
    : fs_(fs), dos_path_(std::move(dos_path)) {}
description_index::~description_index() = default;

void description_index::get_description(song& s) { s.description = {}; }

}  // namespace catlog
