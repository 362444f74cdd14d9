interface CenteredMessageProps {
  title: string;
  detail?: string;
}

/** A title (and a line under it) in the middle of the body: connecting and failure states. */
export function CenteredMessage({ title, detail }: CenteredMessageProps) {
  return (
    <div class="centered-message" role="status">
      <h1 class="screen-title">{title}</h1>
      {detail && <p class="centered-detail">{detail}</p>}
    </div>
  );
}
