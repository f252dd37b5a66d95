namespace vedaris::ui {}
