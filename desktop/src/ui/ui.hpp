#pragma once

// The widget toolkit: build a view as a tree of elements.
//
//   column(text("Titre").size(15), button(text("Enregistrer")).on_press(Message{Save{}}))
//       .spacing(8).padding(12)

#include "ui/core/element_ops.hpp"
#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"
#include "ui/core/message.hpp"
#include "ui/core/style.hpp"
#include "ui/core/widget.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/canvas.hpp"
#include "ui/widgets/checkbox.hpp"
#include "ui/widgets/column.hpp"
#include "ui/widgets/container.hpp"
#include "ui/widgets/fold_row.hpp"
#include "ui/widgets/image.hpp"
#include "ui/widgets/lazy_list.hpp"
#include "ui/widgets/mouse_area.hpp"
#include "ui/widgets/pick_list.hpp"
#include "ui/widgets/row.hpp"
#include "ui/widgets/scrollable.hpp"
#include "ui/widgets/space.hpp"
#include "ui/widgets/stack.hpp"
#include "ui/widgets/svg.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/wrap_row.hpp"
