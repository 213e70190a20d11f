// Registration of the classes this layer serves itself (called once, before the first step).
#pragma once

namespace minihost::objects {

void registerCollectionClasses();  // collection/list, collection/associativearray (+ iterator)
void registerStreamClasses();      // qmt/stream_memory, qmt/stream_flatfile, qmt/string_manager

}  // namespace minihost::objects
