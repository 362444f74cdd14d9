import { render } from "preact";
import { keepFocusInPage } from "./common/focus-keeper";
import { App } from "./shell/app";

keepFocusInPage();
const root = document.getElementById("root");
if (root) render(<App />, root);
