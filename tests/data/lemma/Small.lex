geese=GOOSE-LEX
